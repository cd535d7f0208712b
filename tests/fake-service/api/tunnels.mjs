// The tunnels and their port mappings. Changes keep the data consistent: a new tunnel is placed on
// the chosen node (or the least loaded online one) and takes its address; TCP and UDP mappings get
// the wanted remote port when it is free and in the node's range, else the first free one; HTTP and
// HTTPS mappings get their sub-domain under the chosen root domain; every new mapping gets a proxy
// name; migration moves the tunnel and re-assigns ports outside the new node's range; unknown ids
// and refused values fail with the service's message.
import { connected_since } from '../clients.mjs';
import { next_id } from '../state.mjs';
import { has_active_plan } from './account.mjs';
import { bad, ok } from './envelope.mjs';
import { find_node, node_of, pick_node, port_range } from './nodes.mjs';

const PROTOCOLS = new Set(['tcp', 'udp', 'http', 'https']);
const is_web = (protocol) => protocol === 'http' || protocol === 'https';
const own = (object, key) => (Object.hasOwn(object, key) ? object[key] : undefined);

const find_tunnel = (data, id) => data.tunnels.find((t) => t.tunnel_id === id);

function find_mapping(data, id) {
  for (const tunnel of data.tunnels) {
    const mapping = (tunnel.proxy_info ?? []).find((m) => m.id === Number(id));
    if (mapping) return { tunnel, mapping };
  }
  return null;
}

function valid_port(value) {
  const n = Number(value);
  return Number.isInteger(n) && n >= 1 && n <= 65535 ? n : null;
}

/** Whether a remote port of this protocol is used on the node (by another mapping than `except`). */
function port_taken(data, on, protocol, port, except, extra) {
  const maps = data.tunnels.filter((t) => (t.node_info?.name ?? null) === (on?.name ?? null)).flatMap((t) => t.proxy_info ?? []);
  return [...maps, ...extra].some((m) => m !== except && m.protocol === protocol && Number(m.remote_port) === port);
}

/** The remote port of a TCP or UDP mapping on the node: the wanted one, or the first free one. */
function assign_port(data, on, protocol, wanted, except = null, extra = []) {
  const [first, last] = port_range(on);
  if (wanted === undefined || wanted === null || wanted === '') {
    for (let p = first; p <= last; p++) if (!port_taken(data, on, protocol, p, except, extra)) return { port: p };
    return { error: '节点端口已用尽' };
  }
  const port = valid_port(wanted);
  if (!port || port < first || port > last) return { error: `远程端口需在 ${first}-${last}` };
  if (port_taken(data, on, protocol, port, except, extra)) return { error: `远程端口 ${port} 已被占用` };
  return { port };
}

/** Port mappings (`ProxyRecord`s) for the `port_relation` items, or the reason they are refused. */
function new_mappings(data, on, relations) {
  const made = [];
  for (const r of Array.isArray(relations) ? relations : []) {
    if (!r || typeof r !== 'object') return { error: '端口映射无效' };
    const protocol = String(r.protocol ?? 'tcp').toLowerCase();
    if (!PROTOCOLS.has(protocol)) return { error: `不支持的协议：${protocol}` };
    const local_port = valid_port(r.local_port);
    if (!local_port) return { error: '本地端口需在 1-65535' };
    const id = next_id();
    const m = { id, protocol, local_ip: String(r.local_ip ?? '127.0.0.1'), local_port, remark: String(r.remark ?? ''), status: 0, proxy_name: `p${id}` };
    if (is_web(protocol)) {
      const root = data.domains.find((d) => d.id === Number(r.domain_id));
      const sub = String(r.sub_domain ?? '').trim();
      if (!root || !sub) return { error: '请填写子域名并选择顶级域名' };
      m.domain = `${sub}.${root.domain}`;
      const used = data.tunnels.flatMap((t) => t.proxy_info ?? []).concat(made);
      if (used.some((x) => x.domain === m.domain)) return { error: `域名 ${m.domain} 已被使用` };
    } else {
      if (protocol === 'udp' && on?.disabled_udp) return { error: '该节点不支持 UDP' };
      const port = assign_port(data, on, protocol, r.remote_port, null, made);
      if (port.error) return port;
      m.remote_port = port.port;
    }
    made.push(m);
  }
  return { maps: made };
}

function add_tunnel({ data, body, now }) {
  if (!has_active_plan(data, now)) return bad('请先购买订阅套餐');
  if (data.userInfo.personal_info?.auth_status !== 1) return bad('请先完成实名认证');
  const name = String(body.tunnel_name ?? '').trim();
  if (!name) return bad('隧道名称不能为空');
  if ([...name].length > 12) return bad('隧道名称最多 12 个字');
  const on = body.node_id === undefined ? pick_node(data) : find_node(data, body.node_id);
  if (!on) return bad(body.node_id === undefined ? '暂无可用节点' : '节点不存在');
  if (on.status !== 1) return bad('节点不可用');
  const made = new_mappings(data, on, body.port_relation);
  if (made.error) return bad(made.error);
  data.tunnels.push({
    tunnel_id: `tn-${next_id().toString(36)}`, name, status: 0, banned_reason: '', created_time: now,
    node_info: { name: on.name, remote_ip: on.ip }, proxy_info: made.maps,
  });
  return ok();
}

function migrate({ data, body }) {
  const t = find_tunnel(data, body.tun_id);
  if (!t) return bad('隧道不存在');
  const on = find_node(data, body.node_id);
  if (!on) return bad('节点不存在');
  if (on.status !== 1) return bad('目标节点不可用');
  if (t.node_info?.name === on.name) return bad('隧道已在该节点');
  const maps = t.proxy_info ?? [];
  if (on.disabled_udp && maps.some((m) => m.protocol === 'udp')) return bad('目标节点不支持 UDP');
  const ports = [];
  for (const m of maps.filter((x) => !is_web(x.protocol))) {
    const [first, last] = port_range(on);
    const keep = m.remote_port >= first && m.remote_port <= last ? m.remote_port : undefined;
    let port = assign_port(data, on, m.protocol, keep, m, ports);
    if (port.error && keep !== undefined) port = assign_port(data, on, m.protocol, undefined, m, ports);
    if (port.error) return bad(port.error);
    ports.push({ protocol: m.protocol, remote_port: port.port, mapping: m });
  }
  for (const p of ports) p.mapping.remote_port = p.remote_port;
  t.node_info = { name: on.name, remote_ip: on.ip };
  return ok();
}

function patch_mapping({ data, body }) {
  const found = find_mapping(data, body.id);
  if (!found) return bad('映射不存在');
  const { tunnel, mapping } = found;
  const local_port = valid_port(body.local_port);
  if (!local_port) return bad('本地端口需在 1-65535');
  if (!is_web(mapping.protocol) && body.remote_port !== undefined) {
    const port = assign_port(data, node_of(data, tunnel), mapping.protocol, body.remote_port, mapping);
    if (port.error) return bad(port.error);
    mapping.remote_port = port.port;
  }
  Object.assign(mapping, { local_ip: String(body.local_ip ?? mapping.local_ip), local_port, remark: String(body.remark ?? '') });
  return ok();
}

const CLIENT_OS = { darwin: 'darwin', win32: 'windows' }[process.platform] ?? 'linux';

/**
 * The tunnel as the service reports it: while a client of it is connected (../clients.mjs), online
 * since that connection began, from this machine's system; a banned or hidden tunnel stays so.
 */
function as_seen(t) {
  const since = connected_since(t.tunnel_id);
  if (since === null || t.status === 3 || t.status === -1) return t;
  return { ...t, status: 1, tun_conns_info: { created_time: since, client_os: CLIENT_OS, client_version: '' } };
}

export const routes = {
  'GET /user/tunnel/list': ({ data }) => ok(data.tunnels.map(as_seen)),
  'GET /user/tunnel/detail': ({ data, q }) => {
    const t = find_tunnel(data, q.get('tunnel_id'));
    return t ? ok(as_seen(t)) : bad('隧道不存在');
  },
  'GET /user/tunnel/trafficList': ({ data, q }) => ok((find_tunnel(data, q.get('tun_id')) && own(data.traffic, q.get('tun_id'))) || []),
  'GET /user/tunnel/conns': ({ data, q }) => ok((find_tunnel(data, q.get('tun_id')) && own(data.conns, q.get('tun_id'))) || []),
  'POST /user/tunnel/add': add_tunnel,
  'PATCH /user/tunnel': ({ data, body }) => {
    const t = find_tunnel(data, body.tun_id);
    if (!t) return bad('隧道不存在');
    const name = String(body.tun_name ?? '').trim();
    if (!name) return bad('隧道名称不能为空');
    t.name = name;
    return ok();
  },
  'DELETE /user/tunnel/del': ({ data, q }) => {
    const id = q.get('tid');
    const at = data.tunnels.findIndex((t) => t.tunnel_id === id);
    if (at < 0) return bad('隧道不存在');
    data.tunnels.splice(at, 1);
    for (const table of [data.traffic, data.conns, data.frpc]) if (Object.hasOwn(table, id)) delete table[id];
    return ok();
  },
  'GET /user/tunnel/sync': ({ data, q }) => (find_tunnel(data, q.get('tun_id')) ? ok() : bad('隧道不存在')),
  'POST /user/tunnel/trans': migrate,
  'POST /user/tunnel/port/add': ({ data, body }) => {
    const t = find_tunnel(data, body.tunnel_id);
    if (!t) return bad('隧道不存在');
    if (t.status === 3) return bad('隧道已被封禁');
    const made = new_mappings(data, node_of(data, t), body.port_relation);
    if (made.error) return bad(made.error);
    t.proxy_info = [...(t.proxy_info ?? []), ...made.maps];
    return ok();
  },
  'PATCH /user/tunnel/port/patch': patch_mapping,
  'DELETE /user/tunnel/port/del': ({ data, body }) => {
    const found = find_mapping(data, body.id);
    if (!found) return bad('映射不存在');
    found.tunnel.proxy_info = found.tunnel.proxy_info.filter((m) => m !== found.mapping);
    return ok();
  },
};
