// The live link panel's nodes: the nodes that this machine's running tunnels use, three to a page.
import { as_run_here } from '../../lib/tunnels/as_run_here';
import { tunnel_is_running } from '../../lib/tunnels/display_status';
import type { PendingRestarts } from '../../lib/tunnels/pending_restart';
import type { TunnelStatusMap } from '../../lib/tunnels/status_store';
import type { OverviewNode, OverviewTunnel } from './loader';

export const NODES_PER_PAGE = 3;

/**
 * The nodes named by at least one running tunnel, in the order of `nodes`, each once: for a tunnel
 * whose change waits for its restart, the node its frpc is connected to.
 */
export function connected_nodes(
  nodes: OverviewNode[],
  tunnels: OverviewTunnel[],
  local: TunnelStatusMap,
  pending: PendingRestarts = new Map(),
): OverviewNode[] {
  const running = tunnels.filter((t) => tunnel_is_running(t, local.get(t.id)));
  const used = new Set(running.map((t) => as_run_here(t, local.get(t.id), pending).node));
  return nodes.filter((n) => used.has(n.name));
}

export interface NodePage<T> {
  /** The page shown: the index asked for, or 0 when it lies beyond the last page. */
  index: number;
  pages: number;
  items: T[];
  /** "节点 1–3 / 4", or "暂无已连接节点" without nodes. */
  caption: string;
}

export function node_page<T>(all: T[], index: number): NodePage<T> {
  const pages = Math.max(1, Math.ceil(all.length / NODES_PER_PAGE));
  const shown = index >= 0 && index < pages ? index : 0;
  const first = shown * NODES_PER_PAGE + 1;
  const last = Math.min(first + NODES_PER_PAGE - 1, all.length);
  return {
    index: shown,
    pages,
    items: all.slice(first - 1, last),
    caption: all.length > 0 ? `节点 ${first}–${last} / ${all.length}` : '暂无已连接节点',
  };
}

/** The page after (step 1) or before (step -1) this one, wrapping around. */
export function step_page(index: number, pages: number, step: 1 | -1): number {
  return (((index + step) % pages) + pages) % pages;
}
