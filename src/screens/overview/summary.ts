// Counts and texts of the overview that several of its parts show.
import { is_live_status, tunnel_display_status } from '../../lib/tunnels/display_status';
import type { TunnelStatusMap } from '../../lib/tunnels/status_store';
import type { OverviewNode, OverviewTunnel } from './loader';

export interface OverviewCounts {
  onlineNodes: number;
  /** Distinct cities of the online nodes. */
  cities: number;
  /**
   * Tunnels online: online at the service or live here (connected, connecting), as the tunnel
   * list counts them, so that a tunnel started here counts before the service has seen it.
   */
  onlineTunnels: number;
}

export function overview_counts(nodes: OverviewNode[], tunnels: OverviewTunnel[], local: TunnelStatusMap): OverviewCounts {
  const online = nodes.filter((n) => n.online);
  return {
    onlineNodes: online.length,
    cities: new Set(online.map((n) => n.city)).size,
    onlineTunnels: tunnels.filter((t) => is_live_status(tunnel_display_status(t.locked, local.get(t.id), t.online))).length,
  };
}

/** The header's line; without the nodes (their call failed) their figures are "—". */
export function header_subtitle(tunnelCount: number, counts: OverviewCounts, nodesFailed = false): string {
  if (tunnelCount === 0) return '尚未建立穿透 · 在「隧道」页新建隧道开始穿透';
  return nodesFailed ? '— 个节点在线 · 覆盖 — 城' : `${counts.onlineNodes} 个节点在线 · 覆盖 ${counts.cities} 城`;
}

/** A load from 0 to 1 as a whole percentage. */
export const load_percent = (load: number) => Math.round(load * 100);
