// The tunnel list's rows: each tunnel with its status on this machine, filtered and searched.
import type { TunnelHostStatus } from '../../lib/host/commands';
import { as_run_here, type RestartChange } from '../../lib/tunnels/as_run_here';
import { is_live_status, runs_here, tunnel_display_status, type TunnelDisplayStatus } from '../../lib/tunnels/display_status';
import type { PendingRestarts } from '../../lib/tunnels/pending_restart';
import type { PortMapView, TunnelView } from '../../lib/view_models';

/** The host's status and start time of each tunnel it knows, by tunnel id. */
export interface LocalSnapshot {
  status: ReadonlyMap<string, TunnelHostStatus>;
  startedAt: ReadonlyMap<string, number>;
}

export const EMPTY_SNAPSHOT: LocalSnapshot = { status: new Map(), startedAt: new Map() };

export interface TunnelListRow extends Omit<TunnelView, 'uptimeText'> {
  ds: TunnelDisplayStatus;
  /** The client system: this machine's while the tunnel runs here. */
  os: string;
  /** The local start time while the tunnel is connected here (the uptime clock counts from it), else null. */
  startedAt: number | null;
  /** A change waits for the restart: the row shows what runs here. */
  pendingRestart: RestartChange | null;
}

export type TunnelFilter = 'all' | 'online' | 'offline';
export type TunnelViewMode = 'table' | 'cards';

/**
 * Rows for the tunnels. Outside the shell there is no local status: an online tunnel counts as
 * running here, any other as stopped. The uptime shown is the one of the tunnel's run on this
 * machine, as on the detail screen, not the service's (`uptimeText` is left out of the row's type).
 * A tunnel whose change waits for its restart shows the node and mappings its frpc runs.
 */
export function to_list_rows(
  tunnels: TunnelView[],
  snapshot: LocalSnapshot,
  shell: boolean,
  localOs: string,
  pending: PendingRestarts = new Map(),
): TunnelListRow[] {
  return tunnels.map((t) => {
    const local = shell ? snapshot.status.get(t.id) : t.online ? 'running' : 'stopped';
    const ds = tunnel_display_status(t.locked, local, t.online);
    const { restart, ...here } = as_run_here(t, local, pending);
    return {
      ...t,
      ...here,
      pendingRestart: restart,
      ds,
      os: !t.locked && runs_here(local) ? localOs : t.online ? t.os : '—',
      startedAt: ds === 'connected' ? (snapshot.startedAt.get(t.id) ?? null) : null,
    };
  });
}

export function filter_rows(rows: TunnelListRow[], filter: TunnelFilter, query: string): TunnelListRow[] {
  const q = query.toLowerCase();
  return rows.filter((r) => {
    if (filter === 'online' && !is_live_status(r.ds)) return false;
    if (filter === 'offline' && is_live_status(r.ds)) return false;
    if (!q) return true;
    const text = [r.name, r.node, ...r.maps.flatMap((m) => [m.local, m.remote])].join(' ').toLowerCase();
    return text.includes(q);
  });
}

export function count_rows(rows: TunnelListRow[]): Record<TunnelFilter, number> {
  const online = rows.filter((r) => is_live_status(r.ds)).length;
  return { all: rows.length, online, offline: rows.length - online };
}

/** The header's line under the title. */
export function list_subtitle(counts: Record<TunnelFilter, number>): string {
  return counts.all === 0 ? '还没有隧道 · 创建后在这里统一管理' : `${counts.online} 条在线 · 共 ${counts.all} 条`;
}

/** A mapping's local port as the table shows it: ":" and what follows the last ":" of its address. */
export function local_port_text(m: PortMapView): string {
  const at = m.local.lastIndexOf(':');
  return at >= 0 ? `:${m.local.slice(at + 1)}` : m.local;
}
