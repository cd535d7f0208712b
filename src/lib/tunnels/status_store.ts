// Local tunnel state fed by the host: a snapshot at mount, then "frpc://status" events. Events win
// over the snapshot; the session events empty it; nothing arrives after unmount.
import { useEffect, useState } from 'react';
import { inShell, listen, type UnlistenFn } from '../host';
import { host, on_frpc_status, type TunnelHostStatus } from '../host/commands';
import { SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED } from '../session';

export interface TunnelStatusState {
  map: Record<string, TunnelHostStatus>;
  seeded: boolean;
  launchFaults: Record<string, boolean>;
}

const EMPTY: TunnelStatusState = { map: {}, seeded: false, launchFaults: {} };

export function useTunnelStatusStore(): TunnelStatusState {
  const [state, setState] = useState<TunnelStatusState>(EMPTY);

  useEffect(() => {
    let alive = true;
    const removers: UnlistenFn[] = [];
    const keep = (p: Promise<UnlistenFn>) => {
      p.then((fn) => (alive ? removers.push(fn) : fn())).catch(() => {});
    };
    const update = (fn: (s: TunnelStatusState) => TunnelStatusState) => {
      if (alive) setState(fn);
    };

    if (inShell()) {
      host.frpc_status_all().then(
        (snapshot) => update((s) => ({ ...s, map: { ...(snapshot ?? {}), ...s.map }, seeded: true })),
        () => {},
      );
      host.frpc_launch_faults_all().then(
        (ids) => update((s) => ({ ...s, launchFaults: { ...Object.fromEntries((ids ?? []).map((id) => [id, true])), ...s.launchFaults } })),
        () => {},
      );
      keep(
        on_frpc_status((p) =>
          update((s) => ({
            ...s,
            map: { ...s.map, [p.tunnelId]: p.status },
            launchFaults: { ...s.launchFaults, [p.tunnelId]: p.status === 'errored' && p.cause === 'launch' },
          })),
        ),
      );
      const clear = () => update((s) => ({ ...s, map: {}, launchFaults: {} }));
      for (const event of [SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED]) keep(listen(event, clear));
    }
    return () => {
      alive = false;
      for (const fn of removers.splice(0)) fn();
    };
  }, []);

  return state;
}

/** Only the status map. */
export function useTunnelStatusMap(): Record<string, TunnelHostStatus> {
  return useTunnelStatusStore().map;
}
