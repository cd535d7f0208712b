// The console frame's retry of stale data: while data kept from an earlier load show because a
// later load failed (a screen's or the frame's own), the routes load again a while after each
// failure, until a load succeeds. One retry for the whole window, whichever data are stale.
import { useEffect } from 'react';
import { useShownMarks } from '../shown_data';
import { useRevalidate } from './use_revalidate';

/** A failed load whose data stay in view is tried again this much later. */
export const RETRY_AFTER_FAILED_RELOAD_MS = 5000;

export function useRetryStaleData(): void {
  const { stale } = useShownMarks();
  const revalidate = useRevalidate();
  // Each failed load shows new stale data, and so sets the next timer.
  useEffect(() => {
    if (stale.length === 0) return;
    const timer = setTimeout(() => void revalidate().catch(() => {}), RETRY_AFTER_FAILED_RELOAD_MS);
    return () => clearTimeout(timer);
  }, [stale, revalidate]);
}
