// A change made to a tunnel while its frpc runs here (a migration, a mapping added, edited or
// deleted) reaches that frpc only when it starts again with a configuration fetched anew. Until then
// every screen shows the tunnel as that frpc serves it: the record as it was shown before the first
// such change. The host's status says when that ends: "starting" comes only with a start through
// the configuration sync, which fetches the new configuration (a reconnection after a drop shows
// "errored" and runs the stored one again), and "stopped" means nothing runs any more. The records
// live as long as the page, whichever screen shows, and are forgotten when the account may change.
import { useSyncExternalStore } from 'react';
import { on_frpc_status, type TunnelHostStatus } from '../host/commands';
import { forgets_with_account } from '../session';
import type { PortMapView, TunnelView } from '../view_models';
import { runs_here } from './display_status';

export type PendingRestarts = ReadonlyMap<string, TunnelView>;

let records: PendingRestarts = new Map();
const subscribers = new Set<() => void>();

function replace(next: PendingRestarts): void {
  records = next;
  for (const notify of subscribers) notify();
}

function forget(id: string): void {
  if (!records.has(id)) return;
  const next = new Map(records);
  next.delete(id);
  replace(next);
}

const watch_account = forgets_with_account(() => {
  if (records.size) replace(new Map());
});

let watching = false;
function watch(): void {
  watch_account();
  if (watching) return;
  watching = true;
  on_frpc_status((p) => {
    if (p?.status === 'starting' || p?.status === 'stopped') forget(p.tunnelId);
  }).catch(() => {});
}

/**
 * A change of the tunnel `before` (as it was shown) was made while it runs here. Further changes
 * before the restart keep the first record: that is what its frpc runs.
 */
export function note_change_awaiting_restart(before: TunnelView): void {
  watch();
  if (!records.has(before.id)) replace(new Map(records).set(before.id, before));
}

function subscribe(notify: () => void): () => void {
  watch();
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** Every tunnel whose running frpc serves an older record than the service holds, with that record. */
export function usePendingRestarts(): PendingRestarts {
  return useSyncExternalStore(subscribe, () => records);
}

/** The record the tunnel's frpc runs when a change waits for its restart; null when none waits or nothing runs here. */
export function awaiting_restart(pending: PendingRestarts, id: string, local: TunnelHostStatus | undefined): TunnelView | null {
  return runs_here(local) ? (pending.get(id) ?? null) : null;
}

type Place = Pick<TunnelView, 'node' | 'ip'>;

/** Whether the restart moves the tunnel to another node. */
export const node_changes = (applied: Place, tunnel: Place) => applied.node !== tunnel.node || applied.ip !== tunnel.ip;

const served = (m: PortMapView) => JSON.stringify([m.proto, m.localIp, m.localPort, m.remote]);

/** Whether the running frpc serves the mapping as shown: same node, and the mapping unchanged. */
export function runs_as_shown(m: PortMapView, tunnel: Place, applied: TunnelView | null): boolean {
  if (!applied) return true;
  if (node_changes(applied, tunnel)) return false;
  const before = applied.maps.find((a) => a.id === m.id);
  return !!before && served(before) === served(m);
}
