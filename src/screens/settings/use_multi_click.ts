// A hidden gesture: the action runs on the count-th click when each click follows the one before
// within MULTI_CLICK_GAP_MS; a longer pause starts the count again.
import { useCallback, useEffect, useRef } from 'react';

export const MULTI_CLICK_GAP_MS = 700;

export function useMultiClick(count: number, action: () => void): () => void {
  const clicks = useRef(0);
  const reset = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef(action);

  useEffect(() => {
    latest.current = action;
  }, [action]);

  // Leaving the screen cancels the pending reset.
  useEffect(
    () => () => {
      if (reset.current !== null) clearTimeout(reset.current);
    },
    [],
  );

  return useCallback(() => {
    if (reset.current !== null) clearTimeout(reset.current);
    reset.current = null;
    clicks.current += 1;
    if (clicks.current >= count) {
      clicks.current = 0;
      latest.current();
      return;
    }
    reset.current = setTimeout(() => {
      clicks.current = 0;
      reset.current = null;
    }, MULTI_CLICK_GAP_MS);
  }, [count]);
}
