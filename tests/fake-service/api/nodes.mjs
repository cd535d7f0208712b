// The access nodes: "/user/node/able" grouped by area and "/user/tunnel/nodeView" grouped by tier and
// city. Both list nodes only for an account with an active plan. Also the nodes' public addresses
// and remote-port ranges for the tunnel routes.
import { has_active_plan } from './account.mjs';
import { ok } from './envelope.mjs';

const DEFAULT_RANGE = [10000, 60000];

/** The node as the service sends it (without the area, city and address kept beside it). */
function node_record(node) {
  const record = { ...node };
  for (const key of ['area', 'city', 'ip']) delete record[key];
  return record;
}

function group(list, key) {
  const groups = new Map();
  for (const item of list) {
    if (!groups.has(key(item))) groups.set(key(item), []);
    groups.get(key(item)).push(item);
  }
  return [...groups];
}

function able(data, now) {
  if (!has_active_plan(data, now)) return [];
  return group(data.nodes, (n) => n.area).map(([area, nodes]) => ({ area, node_detail: nodes.map(node_record) }));
}

function node_view(data, now) {
  if (!has_active_plan(data, now)) return { node_list: [] };
  return {
    node_list: group(data.nodes, (n) => n.plan_level).map(([level_name, nodes]) => ({
      level_name,
      area_data: group(nodes, (n) => n.city).map(([location, items]) => ({
        location,
        node_item: items.map((n) => ({ node_name: n.name, net_type: n.net_type, status: n.status, online_count: n.online_count, tun_max: n.tun_max })),
      })),
    })),
  };
}

export const find_node = (data, id) => data.nodes.find((n) => n.nodeID === Number(id));

/** The node a tunnel is on, or null. */
export const node_of = (data, tunnel) => (tunnel.node_info ? data.nodes.find((n) => n.name === tunnel.node_info.name) ?? null : null);

/** The node the service picks when none is chosen: the least loaded node that is online. */
export function pick_node(data) {
  const load = (n) => (n.tun_max ? n.online_count / n.tun_max : 1);
  return data.nodes.filter((n) => n.status === 1).sort((a, b) => load(a) - load(b))[0] ?? null;
}

/** The node's remote-port range [first, last]. */
export const port_range = (n) => (n?.start_port && n?.end_port ? [n.start_port, n.end_port] : DEFAULT_RANGE);

export const routes = {
  'GET /user/node/able': ({ data, now }) => ok(able(data, now)),
  'GET /user/tunnel/nodeView': ({ data, now }) => ok(node_view(data, now)),
};
