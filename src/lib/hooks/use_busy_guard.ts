// One action at a time: a second press while the first still runs, even within the same frame
// before the busy state has rendered, does nothing.
import { useCallback, useLayoutEffect, useRef, useState } from 'react';

export interface BusyGuard {
  /** True while an action runs; for the busy look of buttons. */
  busy: boolean;
  /** Runs the action unless one is running (then resolves to undefined without calling it). */
  run<T>(action: () => Promise<T> | T): Promise<T | undefined>;
}

/** A change of `key` (for example a dialog's open flag) forgets a running action. */
export function useBusyGuard(key?: unknown): BusyGuard {
  const running = useRef(false);
  const generation = useRef(0);
  const [busy, setBusy] = useState(false);

  useLayoutEffect(
    () => () => {
      generation.current += 1;
      running.current = false;
      setBusy(false);
    },
    [key],
  );

  const run = useCallback(async <T>(action: () => Promise<T> | T): Promise<T | undefined> => {
    if (running.current) return undefined;
    running.current = true;
    const at = generation.current;
    setBusy(true);
    try {
      return await action();
    } finally {
      if (at === generation.current) {
        running.current = false;
        setBusy(false);
      }
    }
  }, []);

  return { busy, run };
}
