// A tunnel as this machine runs it, for every screen that shows one: the node, its public address
// and the mappings that the tunnel's frpc here serves, and what its restart changes. They are the
// service's own while no change waits for a restart; while one does, they are those of the record
// the frpc was started with (./pending_restart.ts). A banned tunnel is never shown waiting: it cannot
// be restarted, and the screens stop what runs of it.
import type { TunnelHostStatus } from '../host/commands';
import type { PortMapView, TunnelView } from '../view_models';
import { awaiting_restart, node_changes, runs_as_shown, type PendingRestarts } from './pending_restart';

/** What a change waiting for the tunnel's restart will change. */
export interface RestartChange {
  /** The node the restart moves the tunnel to (another name or address); null when it stays. */
  nextNode: string | null;
  /** Ids of the tunnel's mappings, as the service holds them, that the frpc here does not serve as shown. */
  waiting: ReadonlySet<number>;
}

/** The node (its name and public address) and the mappings of the configuration the frpc here runs. */
export interface RunHere {
  node: string;
  ip: string;
  maps: PortMapView[];
  /** The protocols of `maps`, each once, in their order. */
  protos: string[];
  /** Null when no change waits for the restart. */
  restart: RestartChange | null;
}

/** The service's record of a tunnel, the part of it that says where and what it runs. */
export type PlacedTunnel = Pick<TunnelView, 'id' | 'locked' | 'node' | 'ip' | 'maps'>;

const protocols = (maps: PortMapView[]) => [...new Set(maps.map((m) => m.proto))];

/** The tunnel `tunnel` (the service's record) as it runs here, with `local` its local status. */
export function as_run_here(tunnel: PlacedTunnel, local: TunnelHostStatus | undefined, pending: PendingRestarts): RunHere {
  const applied = tunnel.locked ? null : awaiting_restart(pending, tunnel.id, local);
  if (!applied) return { node: tunnel.node, ip: tunnel.ip, maps: tunnel.maps, protos: protocols(tunnel.maps), restart: null };
  return {
    node: applied.node,
    ip: applied.ip,
    maps: applied.maps,
    protos: protocols(applied.maps),
    restart: {
      nextNode: node_changes(applied, tunnel) ? tunnel.node : null,
      waiting: new Set(tunnel.maps.filter((m) => !runs_as_shown(m, tunnel, applied)).map((m) => m.id)),
    },
  };
}
