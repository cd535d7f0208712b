// Which notices of the message center have been read: a JSON array of notice ids in local storage.
// The service's ids may be numbers or texts; an id is known by its text, so 7 and "7" are one
// notice. An unparsable value counts as empty; a failed write leaves the marks in memory for the
// page's life.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { NoticeView } from './loader';

export const NOTICE_READ_KEY = 'murvex-overview-notice-read-ids';

export type NoticeId = NoticeView['id'];

const key_of = (id: NoticeId) => String(id);
const is_id = (id: unknown): id is NoticeId => typeof id === 'string' || (typeof id === 'number' && Number.isFinite(id));

export function read_stored_ids(): NoticeId[] {
  try {
    const value: unknown = JSON.parse(window.localStorage.getItem(NOTICE_READ_KEY) ?? '[]');
    return Array.isArray(value) ? value.filter(is_id) : [];
  } catch {
    return [];
  }
}

function store_ids(ids: NoticeId[]): void {
  try {
    window.localStorage.setItem(NOTICE_READ_KEY, JSON.stringify(ids));
  } catch {
    // kept in memory only
  }
}

/** The stored ids without those of notices the service no longer lists; an empty list removes nothing. */
export function prune_read_ids(ids: NoticeId[], notices: NoticeView[]): NoticeId[] {
  if (notices.length === 0) return ids;
  const current = new Set(notices.map((n) => key_of(n.id)));
  return ids.filter((id) => current.has(key_of(id)));
}

/** The ids with each of `more` appended that is not there yet. */
export function append_ids(ids: NoticeId[], more: NoticeId[]): NoticeId[] {
  const out = [...ids];
  const seen = new Set(ids.map(key_of));
  for (const id of more) {
    if (seen.has(key_of(id))) continue;
    seen.add(key_of(id));
    out.push(id);
  }
  return out;
}

export interface NoticeReadState {
  isRead(id: NoticeId): boolean;
  /** The notices not yet read, in display order. */
  unreadMessages: NoticeView[];
  unreadCount: number;
  markAsRead(id: NoticeId): void;
  markAllAsRead(): void;
}

export function useNoticeReadStore(notices: NoticeView[]): NoticeReadState {
  const [ids, setIds] = useState<NoticeId[]>(read_stored_ids);
  const latest = useRef(ids);

  const change = useCallback((next: (ids: NoticeId[]) => NoticeId[]) => {
    const prev = latest.current;
    const ids = next(prev);
    if (ids.length === prev.length && ids.every((id, i) => id === prev[i])) return;
    latest.current = ids;
    store_ids(ids);
    setIds(ids);
  }, []);

  useEffect(() => change((prev) => prune_read_ids(prev, notices)), [notices, change]);

  const read = useMemo(() => new Set(ids.map(key_of)), [ids]);
  const isRead = useCallback((id: NoticeId) => read.has(key_of(id)), [read]);
  const unreadMessages = useMemo(() => notices.filter((n) => !read.has(key_of(n.id))), [notices, read]);
  const markAsRead = useCallback((id: NoticeId) => change((prev) => append_ids(prev, [id])), [change]);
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

  return { isRead, unreadMessages, unreadCount: unreadMessages.length, markAsRead, markAllAsRead };
}
