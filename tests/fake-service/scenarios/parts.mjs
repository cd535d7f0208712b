// Builders shared by the scenarios: records in the shapes the service sends, the catalogue that
// every account sees, gift codes and the time series of the charts.
export const HOUR = 3_600_000;
export const DAY = 24 * HOUR;
export const MB = 1024 ** 2;
export const GB = 1024 ** 3;

const pad = (n) => String(n).padStart(2, '0');

/** The local calendar date of a time as "YYYY-MM-DD". */
export function local_date(ms) {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Local midnight of the day `daysAgo` days before the day of `now`. */
export function day_start(now, daysAgo = 0) {
  const d = new Date(now);
  d.setHours(0, 0, 0, 0);
  d.setDate(d.getDate() - daysAgo);
  return d.getTime();
}

/** A round avatar picture with one letter, as a data: URL (what the page's image policy allows). */
export function avatar(letter, colour) {
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">` +
    `<circle cx="32" cy="32" r="32" fill="${colour}"/>` +
    `<text x="32" y="42" font-family="sans-serif" font-size="28" font-weight="600" fill="#fff" text-anchor="middle">${letter}</text></svg>`;
  return `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
}

/**
 * A node as the service keeps it: the fields of "/user/node/able" plus the city that
 * "/user/tunnel/nodeView" groups by and the public address that tunnels on it get.
 * `max: null` leaves the capacity out; `ports: null` the port range.
 */
export function node(nodeID, name, { area, city, ip, net = 'BGP', status = 1, online = 0, max = 200, tier = 'Nimbo', ports = null, udp = true }) {
  const n = { nodeID, name, area, city, ip, net_type: net, status, online_count: online, tun_max: max, plan_level: tier, disabled_udp: !udp };
  if (max === null) delete n.tun_max;
  if (ports) [n.start_port, n.end_port] = ports;
  return n;
}

/** A port mapping (`ProxyRecord`); `remote` and `proxy` may be left out. */
export function mapping(id, protocol, local, { remote, remark = '', domain, online = false, proxy } = {}) {
  const [local_ip, local_port] = local.split(':');
  const m = { id, protocol, local_ip, local_port: Number(local_port), remark, status: online ? 1 : 0 };
  if (remote !== undefined) m.remote_port = remote;
  if (domain !== undefined) m.domain = domain;
  if (proxy !== undefined) m.proxy_name = proxy;
  return m;
}

/**
 * A tunnel (`TunnelRecord`) on `on` (a node from node(), or null for a tunnel without node);
 * `client` is the last connection {since, os, version}.
 */
export function tunnel(id, name, on, { status = 0, reason, created, client, maps = [] }) {
  const t = { tunnel_id: id, name, status, created_time: created, proxy_info: maps };
  if (reason !== undefined) t.banned_reason = reason;
  if (on) t.node_info = { name: on.name, remote_ip: on.ip };
  if (client) t.tun_conns_info = { created_time: client.since, client_os: client.os, client_version: client.version ?? '2.0.5' };
  return t;
}

export function plan(id, name, level, level_name, { traffic, bandwidth, tunnels, ports, desc = '', tags = [], fee, discount = 0 }) {
  return {
    id, name, type: 2, plan_level: level, level_name, traffic, bandwidth, tunnel_limit: tunnels,
    tunnel_peer_port_limit: ports, simple_desc: desc, tag: tags, monthly_fee: fee, monthly_fee_discount: discount,
  };
}

export function pack(id, gb, fee, { discount = 0, tag, name = `流量包 ${gb}G` } = {}) {
  return {
    id, name, type: 3, plan_level: 0, level_name: '', traffic: gb, bandwidth: 0, tunnel_limit: 0,
    tunnel_peer_port_limit: 0, simple_desc: '', tag: tag ? [tag] : [], monthly_fee: fee, monthly_fee_discount: discount,
  };
}

/** The service's catalogue: three tiers of plans and the traffic packs of 100, 300 and 2048 GB. */
export function catalogue() {
  return [
    plan(1, 'Nimbo 入门版', 1, 'Nimbo', { traffic: 20, bandwidth: 5, tunnels: 2, ports: 3, desc: '个人轻量使用', tags: ['新手'], fee: 6 }),
    plan(2, 'Corvo 标准版', 2, 'Corvo', { traffic: 100, bandwidth: 20, tunnels: 8, ports: 10, desc: '家庭 NAS 与远程桌面', tags: ['热门'], fee: 18, discount: 15 }),
    plan(3, 'Zenit 专业版', 3, 'Zenit', { traffic: 500, bandwidth: 100, tunnels: 30, ports: 30, desc: '团队与高带宽业务', fee: 58 }),
    pack(9, 100, 10),
    pack(10, 300, 24, { tag: '热卖' }),
    pack(11, 2048, 120, { tag: '超值' }),
  ];
}

/**
 * Gift codes and what redeeming them grants: `traffic` GB of add-on traffic, or the plan `plan`
 * for `days` days with `traffic` GB.
 */
export function gift_codes() {
  return {
    'GIFT-2026': { name: '流量包 10G', traffic: 10 },
    'PLAN-CORVO-30': { name: 'Corvo 标准版 30 天', plan: 'Corvo 标准版', days: 30, traffic: 100 },
  };
}

/** The account record of "/user/userInfo". Without `plan` the account has never had one. */
export function user_info({ phone, picture = '', checkedIn = false, verified = true, plan: p = null }) {
  return {
    personal_info: { phone_number: phone, avatar: picture, check_in_status: checkedIn ? 1 : 0, auth_status: verified ? 1 : 0 },
    plan_info: p
      ? { plan_name: p.name, expire_date: p.expires, plan_status: p.status ?? 1, used_traffic: p.used, plan_traffic: p.traffic, addon_traffic: p.addon ?? 0 }
      : { plan_name: '', expire_date: 0, plan_status: 0, used_traffic: 0, plan_traffic: 0, addon_traffic: 0 },
  };
}

/** Seven daily points of one tunnel's traffic (`TunnelTrafficPoint`), oldest first. */
export function week_of_traffic(now, totals) {
  return totals.map((total, i) => ({ time: day_start(now, totals.length - 1 - i), total }));
}

/** Hourly connection counts (`TunnelConnsPoint`) ending at the current hour. */
export function day_of_conns(now, counts) {
  const hour = Math.floor(now / HOUR) * HOUR;
  return counts.map((connections, i) => ({ time_stamp: hour - (counts.length - 1 - i) * HOUR, connections }));
}

/** The account's daily traffic (`DailyTrafficPoint`) of the last days, dated as text or in ms. */
export function dash_chart(now, totals, { asText = true } = {}) {
  return totals.map((traffic, i) => {
    const day = day_start(now, totals.length - 1 - i);
    return { date: asText ? local_date(day) : day, traffic };
  });
}

/** A small deterministic generator, so that generated scenarios look the same on every start. */
export function sequence(seed) {
  let s = seed >>> 0;
  return (n) => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s % n;
  };
}
