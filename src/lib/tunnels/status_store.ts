// Local tunnel state fed by the host: a snapshot at mount, then "frpc://status" events. Events win
// over the snapshot; the session events empty it; nothing arrives after unmount. Keyed by tunnel id
// in Maps (./tunnel_map.ts).
import { useEffect, useState } from 'react';
import { flushSync } from 'react-dom';
import { inShell, listen, type UnlistenFn } from '../host';
import { host, on_frpc_status, type TunnelHostStatus } from '../host/commands';
import { SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED } from '../session';
import { is_host_status, own_entries_map } from './tunnel_map';

export type TunnelStatusMap = ReadonlyMap<string, TunnelHostStatus>;

export interface TunnelStatusState {
  map: TunnelStatusMap;
  seeded: boolean;
  /** Tunnels whose frpc could not be launched at all. */
  launchFaults: ReadonlySet<string>;
}

const EMPTY: TunnelStatusState = { map: new Map(), seeded: false, launchFaults: new Set() };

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
    // The events seen so far decide over an answer that comes later.
    const eventsSeen = new Set<string>();

    if (inShell()) {
      host.frpc_status_all().then(
        (snapshot) =>
          update((s) => {
            const map = own_entries_map(snapshot, is_host_status);
            for (const [id, status] of s.map) map.set(id, status);
            return { ...s, map, seeded: true };
          }),
        () => {},
      );
      host.frpc_launch_faults_all().then(
        (ids) =>
          update((s) => {
            const faults = new Set(s.launchFaults);
            for (const id of Array.isArray(ids) ? ids : []) if (typeof id === 'string' && !eventsSeen.has(id)) faults.add(id);
            return { ...s, launchFaults: faults };
          }),
        () => {},
      );
      keep(
        on_frpc_status((p) => {
          eventsSeen.add(p.tunnelId);
          // Each change is rendered by itself: the host may hand over a quick restart's "stopped",
          // "starting" and "running" at once, and screens act on the passage through each (a new
          // uptime, new proxies, a pending change applied), which one batched render would skip.
          flushSync(() =>
            update((s) => {
              const map = new Map(s.map).set(p.tunnelId, p.status);
              const faults = new Set(s.launchFaults);
              if (p.status === 'errored' && p.cause === 'launch') faults.add(p.tunnelId);
              else faults.delete(p.tunnelId);
              return { ...s, map, launchFaults: faults };
            }),
          );
        }),
      );
      const clear = () => update((s) => ({ ...s, map: new Map(), launchFaults: new Set() }));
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
export function useTunnelStatusMap(): TunnelStatusMap {
  return useTunnelStatusStore().map;
}
