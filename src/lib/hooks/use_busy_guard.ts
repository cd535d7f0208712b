// One action at a time: a second press while the first still runs, even within the same frame
// before the busy state has rendered, does nothing; or, through `after`, runs once the first ends.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';

export interface BusyGuard {
  /** True while an action runs; for the busy look of buttons. */
  busy: boolean;
  /** Runs the action unless one is running (then resolves to undefined without calling it). */
  run<T>(action: () => Promise<T> | T): Promise<T | undefined>;
  /** Runs the action as soon as no action is running (at once when none is). */
  after<T>(action: () => Promise<T> | T): Promise<T>;
}

/** A change of `key` (for example a dialog's open flag) forgets a running action. */
export function useBusyGuard(key?: unknown): BusyGuard {
  const running = useRef<Promise<unknown> | null>(null);
  const generation = useRef(0);
  const [busy, setBusy] = useState(false);

  useLayoutEffect(
    () => () => {
      generation.current += 1;
      running.current = null;
      setBusy(false);
    },
    [key],
  );

  const start = useCallback(<T>(action: () => Promise<T> | T): Promise<T> => {
    const at = generation.current;
    setBusy(true);
    const done = (async () => {
      try {
        return await action();
      } finally {
        if (at === generation.current) {
          running.current = null;
          setBusy(false);
        }
      }
    })();
    running.current = done;
    return done;
  }, []);

  const run = useCallback(
    async <T>(action: () => Promise<T> | T): Promise<T | undefined> => (running.current ? undefined : start(action)),
    [start],
  );

  const after = useCallback(
    async <T>(action: () => Promise<T> | T): Promise<T> => {
      while (running.current) await running.current.catch(() => {});
      return start(action);
    },
    [start],
  );

  return { busy, run, after };
}
