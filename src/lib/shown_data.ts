// The data each mounted screen shows, so that a reload of it that fails keeps what is shown instead
// of replacing the screen with its error: a refresh, a reload after a change or a timed reload
// that meets an outage leaves the screen as it was, marked stale. A screen that is not mounted
// (a first load, or "重试" on its error) has nothing to keep, so its failure shows.
import { useEffect } from 'react';
import type { PartialData } from './api/load';

const shown = new Map<string, PartialData>();

/** Registers the data the calling screen shows under `key` while it is mounted. */
export function useShownData(key: string, data: PartialData): void {
  useEffect(() => {
    shown.set(key, data);
    return () => {
      if (shown.get(key) === data) shown.delete(key);
    };
  }, [key, data]);
}

/** Runs `load`; when it fails and a screen shows data under `key`, that data again, marked stale. */
export async function load_keeping_shown<T extends PartialData>(key: string, load: () => Promise<T>): Promise<T> {
  try {
    return await load();
  } catch (e) {
    const last = shown.get(key) as T | undefined;
    if (!last) throw e;
    return { ...last, stale: true };
  }
}
