// A service list that a dialog loads each time it opens.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { service_data } from '../api/load';
import { inShell } from '../host';

export interface ServiceList<T> {
  /**
   * The list as the last load that succeeded gave it; null while a load runs, and while none has
   * succeeded. Kept when a later load fails: `failed` then says that it is not this load's.
   */
  known: T | null;
  /** The last load failed. */
  failed: boolean;
  /** Loads again while enabled. */
  reload: () => void;
}

type Phase = 'idle' | 'loading' | 'failed';

/**
 * Each time `enabled` turns true (inside the shell), and on `reload`, `fetch` runs once; a reply
 * with code 10000 whose data `to` can read (not null) becomes the list, any other outcome is a
 * failure. A reply that arrives after `enabled` changed again, or after a reload, is ignored.
 */
export function useServiceData<T>(enabled: boolean, fetch: () => Promise<unknown>, to: (data: unknown) => T | null): ServiceList<T> {
  const loads = enabled && inShell();
  const [last, setLast] = useState<T | null>(null);
  const [phase, setPhase] = useState<Phase>(loads ? 'loading' : 'idle');
  const [round, setRound] = useState(0);
  // The load that runs, by its round; null while none may run. It counts as running from the render
  // that asks for it, so that no render shows an earlier list as this load's.
  const wanted = loads ? round : null;
  const [started, setStarted] = useState(wanted);
  if (wanted !== started) {
    setStarted(wanted);
    if (wanted !== null) setPhase('loading');
  }
  useEffect(() => {
    if (!loads) return;
    let live = true;
    service_data(fetch(), to).then(
      (data) => {
        if (!live) return;
        setLast(data);
        setPhase('idle');
      },
      () => {
        if (live) setPhase('failed');
      },
    );
    return () => {
      live = false;
    };
    // The fetch and mapping are fixed per caller; only the flag and a reload start a load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loads, round]);
  const reload = useCallback(() => setRound((n) => n + 1), []);
  const known = phase === 'loading' ? null : last;
  const failed = phase === 'failed';
  // The same object while nothing changes: the dialogs' memoised fields take it.
  return useMemo(() => ({ known, failed, reload }), [known, failed, reload]);
}
