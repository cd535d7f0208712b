// Which notices of the message center have been read: a JSON array of notice ids in local storage.
// An unparsable value counts as empty; a failed write leaves the marks in memory for the page's life.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { NoticeView } from './loader';

export const NOTICE_READ_KEY = 'murvex-overview-notice-read-ids';

export function read_stored_ids(): number[] {
  try {
    const value: unknown = JSON.parse(window.localStorage.getItem(NOTICE_READ_KEY) ?? '[]');
    return Array.isArray(value) ? value.filter((id): id is number => typeof id === 'number' && Number.isFinite(id)) : [];
  } catch {
    return [];
  }
}

function store_ids(ids: number[]): void {
  try {
    window.localStorage.setItem(NOTICE_READ_KEY, JSON.stringify(ids));
  } catch {
    // kept in memory only
  }
}

/** The stored ids without those of notices the service no longer lists; an empty list removes nothing. */
export function prune_read_ids(ids: number[], notices: NoticeView[]): number[] {
  if (notices.length === 0) return ids;
  const current = new Set(notices.map((n) => n.id));
  return ids.filter((id) => current.has(id));
}

/** The ids with each of `more` appended that is not there yet. */
export function append_ids(ids: number[], more: number[]): number[] {
  const out = [...ids];
  for (const id of more) if (!out.includes(id)) out.push(id);
  return out;
}

export interface NoticeReadState {
  readSet: Set<number>;
  /** The notices not yet read, in display order. */
  unreadMessages: NoticeView[];
  unreadCount: number;
  markAsRead(id: number): void;
  markAllAsRead(): void;
}

export function useNoticeReadStore(notices: NoticeView[]): NoticeReadState {
  const [ids, setIds] = useState<number[]>(read_stored_ids);
  const latest = useRef(ids);

  const change = useCallback((next: (ids: number[]) => number[]) => {
    const prev = latest.current;
    const ids = next(prev);
    if (ids.length === prev.length && ids.every((id, i) => id === prev[i])) return;
    latest.current = ids;
    store_ids(ids);
    setIds(ids);
  }, []);

  useEffect(() => change((prev) => prune_read_ids(prev, notices)), [notices, change]);

  const readSet = useMemo(() => new Set(ids), [ids]);
  const unreadMessages = useMemo(() => notices.filter((n) => !readSet.has(n.id)), [notices, readSet]);
  const markAsRead = useCallback((id: number) => change((prev) => append_ids(prev, [id])), [change]);
  const markAllAsRead = useCallback(
    () =>
      change((prev) =>
        append_ids(
          prev,
          notices.map((n) => n.id),
        ),
      ),
    [change, notices],
  );

  return { readSet, unreadMessages, unreadCount: unreadMessages.length, markAsRead, markAllAsRead };
}
