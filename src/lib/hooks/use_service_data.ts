// A service list that a dialog loads each time it opens.
import { useEffect, useState } from 'react';
import { service_data } from '../api/load';
import { inShell } from '../host';

/**
 * Each time `enabled` turns true (inside the shell) `fetch` runs once; a reply with code 10000
 * replaces the value with `to(data)`, any other outcome keeps the earlier value (`initial` at first).
 * A reply that arrives after `enabled` changed again is ignored.
 */
export function useServiceData<T>(
  enabled: boolean,
  fetch: () => Promise<unknown>,
  to: (data: unknown) => T,
  initial: T,
): { value: T; loading: boolean } {
  const [value, setValue] = useState(initial);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    if (!enabled || !inShell()) return;
    let live = true;
    setLoading(true);
    service_data(fetch(), to)
      .then((data) => {
        if (live) setValue(data);
      })
      .catch(() => {})
      .finally(() => {
        if (live) setLoading(false);
      });
    return () => {
      live = false;
      setLoading(false);
    };
    // The fetch and mapping are fixed per caller; only the flag starts a load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled]);
  return { value, loading };
}
