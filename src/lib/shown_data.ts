// The data each console screen last showed in this session, so that a load of it that fails (a
// refresh, a reload after a change or a timed one, coming back to the screen later) shows that data
// again, marked stale with what failed, instead of the screen's error. A screen that has shown
// nothing yet (a first load, or "重试" on its error) has nothing to keep, so its failure shows. What
// is kept is forgotten when the account may change.
import { useEffect } from 'react';
import { load_failure_text } from './api/failure_text';
import type { PartialData } from './api/load';
import { forgets_with_account } from './session';

const shown = new Map<string, PartialData>();

/** Forgets every screen's data: another account may sign in. */
export function forget_shown_data(): void {
  shown.clear();
}

const watch_account = forgets_with_account(forget_shown_data);

/** Registers the data the calling screen shows under `key`, kept after the screen goes. */
export function useShownData(key: string, data: PartialData): void {
  useEffect(() => {
    watch_account();
    shown.set(key, data);
  }, [key, data]);
}

/** Runs `load`; when it fails and data were shown under `key`, that data again, marked stale. */
export async function load_keeping_shown<T extends PartialData>(key: string, load: () => Promise<T>): Promise<T> {
  watch_account();
  try {
    return await load();
  } catch (e) {
    const last = shown.get(key) as T | undefined;
    if (!last) throw e;
    return { ...last, stale: true, staleReason: load_failure_text(e) ?? undefined };
  }
}
