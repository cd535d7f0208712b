// The service's API as the page calls it, with sample data. Told through /__control/api:
//   {fail: true | "<path>"}        answer 500 (everywhere or for one path)
//   {delayMs: n}                   wait before answering
//   {code: 30001 | 30005, path?}   answer this envelope code (everywhere or for one path)
//   {userInfo: {...}}              replace the account record
// /__reset restores the defaults.
// Self-contained: importing server.mjs from here would form a cycle with its top-level await.
function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

function sendJson(res, status, value) {
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
}

export const name = 'api';

const DAY = 86_400_000;
const GB = 1024 ** 3;

function sample() {
  const now = Date.now();
  return {
    userInfo: {
      personal_info: { phone_number: '138****8000', avatar: '', check_in_status: 0, auth_status: 1 },
      plan_info: {
        plan_name: 'Corvo 标准版', expire_date: now + 40 * DAY, plan_status: 1,
        used_traffic: 12 * GB, plan_traffic: 100 * GB, addon_traffic: 20 * GB,
      },
    },
    nodes: [
      { area: '华东', node_detail: [
        { nodeID: 11, name: '上海 1', net_type: 'BGP', status: 1, online_count: 40, tun_max: 200, plan_level: 'Nimbo', start_port: 10000, end_port: 20000, disabled_udp: false },
        { nodeID: 12, name: '杭州 2', net_type: '电信', status: 1, online_count: 150, tun_max: 200, plan_level: 'Corvo', start_port: 20000, end_port: 30000, disabled_udp: true },
      ] },
      { area: '华南', node_detail: [
        { nodeID: 21, name: '广州 1', net_type: '联通', status: 0, online_count: 0, tun_max: 0, plan_level: 'Zenit', start_port: 30000, end_port: 40000 },
        { nodeID: 22, name: '深圳 隐藏', net_type: 'BGP', status: -1, online_count: 0, tun_max: 100, plan_level: 'Nimbo' },
      ] },
      { area: '香港', node_detail: [
        { nodeID: 31, name: '香港 1', net_type: 'CN2', status: 1, online_count: 10, tun_max: 50, plan_level: 'Zenit', start_port: 40000, end_port: 50000 },
      ] },
    ],
    tunnels: [
      { tunnel_id: 'tn-web', name: '家里 NAS', status: 1, banned_reason: '', created_time: now - 30 * DAY,
        node_info: { name: '上海 1', remote_ip: '203.0.113.10' },
        tun_conns_info: { created_time: now - 3 * 3600_000, client_os: 'darwin', client_version: '2.0.5' },
        proxy_info: [
          { id: 101, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 12022, remark: 'SSH', status: 1, proxy_name: 'p101' },
          { id: 102, protocol: 'http', local_ip: '127.0.0.1', local_port: 8080, remote_port: 0, remark: '', domain: 'nas.example.test', status: 1, proxy_name: 'p102' },
        ] },
      { tunnel_id: 'tn/slash', name: '办公室', status: 0, created_time: now - 10 * DAY,
        node_info: { name: '香港 1', remote_ip: '203.0.113.31' },
        proxy_info: [{ id: 201, protocol: 'udp', local_ip: '192.168.1.5', local_port: 53, remote_port: 40053, remark: 'DNS', status: 0, proxy_name: 'p201' }] },
      { tunnel_id: 'tn-banned', name: '被封隧道', status: 3, banned_reason: '违规内容', created_time: now - 5 * DAY,
        node_info: { name: '杭州 2', remote_ip: '203.0.113.12' }, proxy_info: [] },
      { tunnel_id: 'tn-hidden', name: '隐藏', status: -1, node_info: { name: '上海 1', remote_ip: '203.0.113.10' }, proxy_info: [] },
    ],
    domains: [
      { id: 1, domain: 'example.test', note: '主域名', type: 1, created_time: now - 20 * DAY },
      { id: 2, domain: 'murvex-free.test', note: '', type: 2, created_time: now - 200 * DAY },
    ],
    plans: [
      { id: 1, name: 'Nimbo 入门版', type: 2, plan_level: 1, level_name: 'Nimbo', traffic: 20, bandwidth: 5, tunnel_limit: 2, tunnel_peer_port_limit: 3, simple_desc: '入门', tag: ['新手'], monthly_fee: 6, monthly_fee_discount: 0 },
      { id: 2, name: 'Corvo 标准版', type: 2, plan_level: 2, level_name: 'Corvo', traffic: 100, bandwidth: 20, tunnel_limit: 8, tunnel_peer_port_limit: 10, simple_desc: '标准', tag: ['热门'], monthly_fee: 18, monthly_fee_discount: 15 },
      { id: 3, name: 'Zenit 专业版', type: 2, plan_level: 3, level_name: 'Zenit', traffic: 500, bandwidth: 100, tunnel_limit: 30, tunnel_peer_port_limit: 30, simple_desc: '专业', tag: [], monthly_fee: 58, monthly_fee_discount: 0 },
      { id: 9, name: '流量包 50G', type: 3, plan_level: 0, level_name: '', traffic: 50, bandwidth: 0, tunnel_limit: 0, tunnel_peer_port_limit: 0, simple_desc: '', tag: [], monthly_fee: 10, monthly_fee_discount: 0 },
    ],
    notices: [
      { id: 3, title: '维护通知', content: '本周六凌晨 2 点维护，约 30 分钟。' },
      { id: 5, title: '', content: '新节点上线：香港 1。' },
    ],
    nodeView: {
      node_list: [
        { level_name: 'Nimbo', area_data: [{ location: '上海', node_item: [{ node_name: '上海 1', net_type: 'BGP', status: 1, online_count: 40, tun_max: 200 }] }] },
        { level_name: 'Zenit', area_data: [{ location: '香港', node_item: [{ node_name: '香港 1', net_type: 'CN2', status: 1, online_count: 10, tun_max: 50 }] }] },
      ],
    },
    chart: Array.from({ length: 7 }, (_, i) => ({ date: now - (6 - i) * DAY, traffic: (i + 1) * 300 * 1024 ** 2 })),
    gifts: { 'GIFT-2026': '流量包 10G' },
  };
}

let data = sample();
let told = {};

export function reset() {
  data = sample();
  told = {};
}

export function control(body) {
  if ('userInfo' in body) data.userInfo = body.userInfo;
  const rest = { ...body };
  delete rest.userInfo;
  told = { ...told, ...rest };
  return { ok: true };
}

const ok = (d = null) => ({ code: 10000, msg: 'ok', data: d });
const bad = (msg) => ({ code: 40000, msg, data: null });

async function json_body(req) {
  const text = (await readBody(req)).toString('utf8');
  try {
    return text ? JSON.parse(text) : {};
  } catch {
    return {};
  }
}

function tunnel(id) {
  return data.tunnels.find((t) => t.tunnel_id === id);
}

const series = (id, key, value) =>
  Array.from({ length: 6 }, (_, i) => ({ [key]: Date.now() - (5 - i) * 3600_000, [value]: (i + 1) * (id.length + 3) }));

const ROUTES = {
  'GET /user/userInfo': () => ok(data.userInfo),
  'GET /user/dashChart': () => ok(data.chart),
  'GET /user/dashData': () => ok({ page_info: { notice: data.notices } }),
  'GET /user/tunnel/list': () => ok(data.tunnels),
  'GET /user/node/able': () => ok(data.nodes),
  'GET /user/planget': () => ok(data.plans),
  'GET /user/tunnel/nodeView': () => ok(data.nodeView),
  'GET /user/checkIn': () => {
    const p = data.userInfo.personal_info;
    if (p.check_in_status === 1) return bad('今日已签到');
    p.check_in_status = 1;
    return ok(512 * 1024 ** 2);
  },
  'GET /user/financial/giftCard': (q) => (data.gifts[q.get('card_number')] ? ok({ card_type_name: data.gifts[q.get('card_number')] }) : bad('卡号无效')),
  'POST /user/financial/giftCard': (_q, b) => {
    if (!data.gifts[b.card_number]) return bad('卡号无效');
    delete data.gifts[b.card_number];
    return ok();
  },
  'GET /user/tunnel/detail': (q) => (tunnel(q.get('tunnel_id')) ? ok(tunnel(q.get('tunnel_id'))) : bad('隧道不存在')),
  'GET /user/tunnel/trafficList': (q) => ok(tunnel(q.get('tun_id')) ? series(q.get('tun_id'), 'time', 'total').map((p) => ({ ...p, total: p.total * 1024 ** 2 })) : []),
  'GET /user/tunnel/conns': (q) => ok(tunnel(q.get('tun_id')) ? series(q.get('tun_id'), 'time_stamp', 'connections') : []),
  'POST /user/tunnel/add': (_q, b) => {
    if (!b.tunnel_name) return bad('隧道名称不能为空');
    const area = data.nodes.flatMap((a) => a.node_detail).find((n) => n.nodeID === (b.node_id ?? 11));
    const id = `tn-${Date.now().toString(36)}`;
    data.tunnels.push({
      tunnel_id: id, name: b.tunnel_name, status: 0, created_time: Date.now(),
      node_info: { name: area?.name ?? '上海 1', remote_ip: '203.0.113.10' },
      proxy_info: (b.port_relation ?? []).map((p, i) => ({ id: Date.now() + i, ...p, status: 0, proxy_name: `p${Date.now() + i}` })),
    });
    return ok();
  },
  'PATCH /user/tunnel': (_q, b) => {
    const t = tunnel(b.tun_id);
    if (!t) return bad('隧道不存在');
    t.name = b.tun_name;
    return ok();
  },
  'DELETE /user/tunnel/del': (q) => {
    const before = data.tunnels.length;
    data.tunnels = data.tunnels.filter((t) => t.tunnel_id !== q.get('tid'));
    return before === data.tunnels.length ? bad('隧道不存在') : ok();
  },
  'GET /user/tunnel/sync': (q) => (tunnel(q.get('tun_id')) ? ok() : bad('隧道不存在')),
  'POST /user/tunnel/trans': (_q, b) => (tunnel(b.tun_id) ? ok() : bad('隧道不存在')),
  'POST /user/tunnel/port/add': (_q, b) => {
    const t = tunnel(b.tunnel_id);
    if (!t) return bad('隧道不存在');
    for (const p of b.port_relation ?? []) t.proxy_info.push({ id: Date.now() + t.proxy_info.length, ...p, status: 0 });
    return ok();
  },
  'PATCH /user/tunnel/port/patch': (_q, b) => {
    const p = data.tunnels.flatMap((t) => t.proxy_info).find((x) => x.id === b.id);
    if (!p) return bad('映射不存在');
    Object.assign(p, b);
    return ok();
  },
  'DELETE /user/tunnel/port/del': (_q, b) => {
    for (const t of data.tunnels) t.proxy_info = t.proxy_info.filter((x) => x.id !== b.id);
    return ok();
  },
  'GET /user/domain/list': () => ok(data.domains),
  'POST /user/domain/add': (_q, b) => {
    if (!b.url) return bad('域名不能为空');
    data.domains.push({ id: Date.now(), domain: b.url, note: b.note ?? '', type: 1, created_time: Date.now() });
    return ok();
  },
  'POST /user/domain/verify': (_q, b) => (b.type === 'TXT' && b.record && b.value ? ok() : bad('验证失败')),
  'DELETE /user/domain': (q) => {
    data.domains = data.domains.filter((d) => String(d.id) !== q.get('domainId'));
    return ok();
  },
};

export async function handle(req, res) {
  const url = req.parsedUrl;
  const route = ROUTES[`${req.method} ${url.pathname}`];
  if (!route) return false;
  const body = req.method === 'GET' ? {} : await json_body(req);
  if (told.delayMs) await new Promise((r) => setTimeout(r, told.delayMs));
  if (told.fail === true || told.fail === url.pathname) {
    sendJson(res, 500, { code: 50000, msg: '服务器错误', data: null });
    return true;
  }
  if (told.code && (!told.path || told.path === url.pathname)) {
    sendJson(res, 200, { code: told.code, msg: '密钥无效', data: null });
    return true;
  }
  sendJson(res, 200, await route(url.searchParams, body));
  return true;
}
