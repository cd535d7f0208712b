// Answers that arrive after their screen or dialog has gone are dropped.
import { useCallback, useLayoutEffect, useRef } from 'react';

const never = new Promise<never>(() => {});

/**
 * Returns `keep`: keep(p) settles as p does while the caller is still mounted and `key` is the same
 * as when keep was called; otherwise it never settles, so nothing after an await of it runs. Pass the
 * dialog's open flag (or a screen's id) as the key to drop answers that arrive after a close.
 */
export function useDropLate(key?: unknown): <T>(p: Promise<T>) => Promise<T> {
  const generation = useRef(0);
  useLayoutEffect(
    () => () => {
      generation.current += 1;
    },
    [key],
  );
  return useCallback(<T>(p: Promise<T>): Promise<T> => {
    const at = generation.current;
    const live = () => at === generation.current;
    return p.then(
      (v) => (live() ? v : never),
      (e) => (live() ? Promise.reject(e) : never),
    );
  }, []);
}
