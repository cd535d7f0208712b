// A service list that a dialog loads each time it opens.
import { useCallback, useEffect, useState } from 'react';
import { service_data } from '../api/load';
import { inShell } from '../host';

export interface ServiceList<T> {
  value: T;
  loading: boolean;
  /** A load succeeded since `enabled` last turned true (or the last reload): `value` is its answer. */
  loaded: boolean;
  /** The last load failed; `value` is still the earlier one. */
  failed: boolean;
  /** Loads again while enabled. */
  reload: () => void;
}

/**
 * Each time `enabled` turns true (inside the shell), and on `reload`, `fetch` runs once; a reply
 * with code 10000 whose data `to` can read (not null) replaces the value, any other outcome keeps
 * the earlier value (`initial` at first) and sets `failed`. A reply that arrives after `enabled`
 * changed again is ignored.
 */
export function useServiceData<T>(
  enabled: boolean,
  fetch: () => Promise<unknown>,
  to: (data: unknown) => T | null,
  initial: T,
): ServiceList<T> {
  const [value, setValue] = useState(initial);
  const [loading, setLoading] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [failed, setFailed] = useState(false);
  const [round, setRound] = useState(0);
  useEffect(() => {
    if (!enabled || !inShell()) return;
    let live = true;
    setLoading(true);
    setLoaded(false);
    setFailed(false);
    service_data(fetch(), to)
      .then((data) => {
        if (!live) return;
        setValue(data);
        setLoaded(true);
      })
      .catch(() => {
        if (live) setFailed(true);
      })
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
      setLoading(false);
      setLoaded(false);
    };
    // The fetch and mapping are fixed per caller; only the flag and a reload start a load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, round]);
  const reload = useCallback(() => setRound((n) => n + 1), []);
  return { value, loading, loaded, failed, reload };
}
