// What the console's screens and its frame show now, and the data each showed last in this session.
//
// A load of data shown before does not end in the screen's error when it fails (a refresh, a reload
// after a change or a timed one, coming back to the screen later): it gives those data again,
// marked stale with what failed. Coming back to a screen shown before does not wait for the service
// either: its load gives the kept data at once with the load running behind them (`reloading`), and
// the screen shows what that load gives once it settles (./hooks/use_kept_data.ts). A load of data
// that show now (a refresh, a reload) waits, the data staying in view meanwhile. A screen that has
// shown nothing yet (a first load, or "重试" on its error) has nothing to keep: it waits, and its
// failure shows. What is kept is forgotten when the account may change.
//
// The window's marks are made of what shows now: stale data (the notice, and the console frame's
// timed retry) and kept data waiting for their load (the quiet "正在刷新…").
import { useSyncExternalStore } from 'react';
import { load_failure_text } from './api/failure_text';
import type { PartialData } from './api/load';
import { forgets_with_account } from './session';

const kept = new Map<string, PartialData>();
/** Forgets every screen's data: another account may sign in. */
export function forget_shown_data(): void {
  kept.clear();
}

const watch_account = forgets_with_account(forget_shown_data);

export interface ShownMarks {
  /** The stale data that show now; a new list whenever other stale data show. */
  stale: readonly PartialData[];
  /** Some kept data show while their load runs. */
  refreshing: boolean;
}

const showing = new Set<{ key: string; data: PartialData }>();
let marks: ShownMarks = { stale: [], refreshing: false };
const subscribers = new Set<() => void>();

function mark_again(): void {
  const shown = [...showing].map((s) => s.data);
  const stale = shown.filter((d) => d.stale === true);
  const refreshing = shown.some((d) => d.reloading !== undefined);
  const same = stale.length === marks.stale.length && stale.every((d, i) => d === marks.stale[i]);
  if (same && refreshing === marks.refreshing) return;
  marks = { stale: same ? marks.stale : stale, refreshing };
  for (const notify of subscribers) notify();
}

/**
 * Registers `data` as shown now under `key`, and kept for later loads unless they still wait for
 * their load; answers the call that takes them out of view.
 */
export function show_data(key: string, data: PartialData): () => void {
  watch_account();
  if (data.reloading === undefined) kept.set(key, data);
  const entry = { key, data };
  showing.add(entry);
  mark_again();
  return () => {
    showing.delete(entry);
    mark_again();
  };
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** The marks of what shows now. */
export function useShownMarks(): ShownMarks {
  return useSyncExternalStore(subscribe, () => marks);
}

const shows_now = (key: string) => [...showing].some((s) => s.key === key);

/**
 * Runs `load`. With nothing kept under `key` that is all; else, when it fails, the kept data again,
 * marked stale; and when they do not show now, the kept data at once with that outcome to come.
 */
export async function load_keeping_shown<T extends PartialData>(key: string, load: () => Promise<T>): Promise<T> {
  watch_account();
  const last = kept.get(key) as T | undefined;
  if (!last) return load();
  const settled = load().catch((e): T => ({ ...last, stale: true, staleReason: load_failure_text(e) ?? undefined }));
  if (shows_now(key)) return settled;
  return { ...last, stale: false, staleReason: undefined, reloading: settled };
}

/** `build` applied to loaded data and, when they are kept data whose load runs, to what that load gives. */
export function build_loaded<T extends PartialData, R extends PartialData>(data: T, build: (data: T) => R): R {
  const { reloading } = data;
  const built = build({ ...data, reloading: undefined });
  return reloading ? { ...built, reloading: reloading.then((d) => build(d as T)) } : built;
}
