// The access nodes of the node pickers, searched and grouped by area.
import type { NodeOption } from '../../lib/view_models';

export type NodeGroup = [area: string, nodes: NodeOption[]];

/**
 * The nodes whose name, area or network type contains the search text (trimmed, any letter case),
 * grouped by area: the groups in the order their areas first occur, the nodes in their own order.
 */
export function group_nodes_by_area(nodes: NodeOption[], search: string): NodeGroup[] {
  const q = search.trim().toLowerCase();
  const groups = new Map<string, NodeOption[]>();
  for (const n of nodes) {
    if (q && ![n.name, n.area, n.netType ?? ''].join(' ').toLowerCase().includes(q)) continue;
    const list = groups.get(n.area);
    if (list) list.push(n);
    else groups.set(n.area, [n]);
  }
  return [...groups];
}

/** The load in whole percent, or null when the node reports none. */
export const load_percent = (load: number | null | undefined): number | null =>
  typeof load === 'number' && Number.isFinite(load) ? Math.round(load * 100) : null;
