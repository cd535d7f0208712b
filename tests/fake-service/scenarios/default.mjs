// The default account: a verified account with an active plan and one tunnel of every kind the
// screens tell apart.
//
//   tn-web        online at the service (another device, macOS), SSH and an HTTP mapping, 1234
//                 connections
//   tn/slash      offline, one UDP mapping, no connection record
//   tn-dev        offline on 深圳 1, whose address is 127.0.0.1 (answers ping); Linux; TCP, HTTPS and
//                 a mapping without remote port or proxy name. Its frpc connects and stays up.
//   tn-flaky      Windows; its frpc connects, one proxy fails to start, the connection drops and
//                 frpc exits, so the host reconnects it again and again
//   tn-broken     an unknown client system ("freebsd"); its frpc exits without output (launch fault)
//   tn-banned     banned with a reason; tn-banned-quiet banned without one, no mappings, zero traffic
//   tn-empty      no mappings, no traffic points at all
//   tn-nonode     no node (its configuration is refused)
//   tn%41, "tn a&b" (online at the service, Linux), 隧道-中文: ids that need encoding
//   tn-hidden     hidden (status -1), never shown
import {
  DAY, GB, HOUR, MB, avatar, catalogue, dash_chart, day_of_conns, gift_codes, mapping, node, tunnel, user_info, week_of_traffic,
} from './parts.mjs';

/** The nodes of the sample accounts, by city; `list` in the service's order. */
export function sample_nodes() {
  const shanghai = node(11, '上海 1', { area: '华东', city: '上海', ip: '203.0.113.10', net: 'BGP', online: 40, max: 200, tier: 'Nimbo', ports: [10000, 20000] });
  const hangzhou = node(12, '杭州 2', { area: '华东', city: '杭州', ip: '203.0.113.12', net: '电信', online: 150, max: 200, tier: 'Corvo', ports: [20000, 30000], udp: false });
  const shenzhen = node(13, '深圳 1', { area: '华南', city: '深圳', ip: '127.0.0.1', net: 'BGP', online: 3, max: 100, tier: 'Nimbo', ports: [30000, 40000] });
  const guangzhou = node(21, '广州 1', { area: '华南', city: '广州', ip: '203.0.113.21', net: '联通', status: 0, online: 0, max: 0, tier: 'Zenit', ports: [40000, 50000] });
  const hidden = node(22, '深圳 隐藏', { area: '华南', city: '深圳', ip: '203.0.113.22', status: -1, online: 0, max: 100, tier: 'Nimbo' });
  const chengdu = node(23, '成都 1', { area: '西南', city: '成都', ip: '203.0.113.23', net: '移动', status: 3, online: 0, max: 100, tier: 'Corvo', ports: [50000, 55000] });
  const hongkong = node(31, '香港 1', { area: '香港', city: '香港', ip: '203.0.113.31', net: 'CN2', online: 10, max: 50, tier: 'Zenit', ports: [40000, 50000] });
  const tokyo = node(32, '东京 1', { area: '海外', city: '东京', ip: '203.0.113.41', net: 'IIJ', online: 12, max: null, tier: 'Zenit', ports: [55000, 60000] });
  const list = [shanghai, hangzhou, shenzhen, guangzhou, hidden, chengdu, hongkong, tokyo];
  return { shanghai, hangzhou, shenzhen, hongkong, list };
}

export function build(now) {
  const { shanghai, hangzhou, shenzhen, hongkong, list } = sample_nodes();
  const since = (hours) => now - hours * HOUR;
  const tunnels = [
    tunnel('tn-web', '家里 NAS', shanghai, {
      status: 1, created: now - 30 * DAY, client: { since: since(3), os: 'darwin' },
      maps: [
        mapping(101, 'tcp', '127.0.0.1:22', { remote: 12022, remark: 'SSH', online: true, proxy: 'p101' }),
        mapping(102, 'http', '127.0.0.1:8080', { domain: 'nas.example.test', online: true, proxy: 'p102' }),
      ],
    }),
    tunnel('tn/slash', '办公室', hongkong, {
      created: now - 10 * DAY,
      maps: [mapping(201, 'udp', '192.168.1.5:53', { remote: 40053, remark: 'DNS', proxy: 'p201' })],
    }),
    tunnel('tn-dev', '开发机', shenzhen, {
      created: now - 8 * DAY, client: { since: since(30), os: 'linux' },
      maps: [
        mapping(301, 'tcp', '127.0.0.1:3000', { remote: 30080, remark: 'Web 开发', proxy: 'p301' }),
        mapping(302, 'https', '127.0.0.1:8443', { domain: 'api.example.test', remark: 'API', proxy: 'p302' }),
        mapping(303, 'tcp', '127.0.0.1:5432'),
      ],
    }),
    tunnel('tn-flaky', '测试服', shanghai, {
      created: now - 6 * DAY, client: { since: since(50), os: 'windows', version: '2.0.4' },
      maps: [
        mapping(401, 'tcp', '127.0.0.1:3389', { remote: 13389, remark: '远程桌面', proxy: 'p401' }),
        mapping(402, 'tcp', '127.0.0.1:8081', { remote: 13390, remark: 'Web 备用', proxy: 'p402' }),
      ],
    }),
    tunnel('tn-broken', '旧电脑', hangzhou, {
      created: now - 90 * DAY, client: { since: since(400), os: 'freebsd', version: '1.9.0' },
      maps: [mapping(501, 'tcp', '127.0.0.1:445', { remote: 20445, remark: 'SMB', proxy: 'p501' })],
    }),
    tunnel('tn-banned', '被封隧道', hangzhou, {
      status: 3, reason: '违规内容', created: now - 5 * DAY,
      maps: [mapping(601, 'http', '127.0.0.1:80', { domain: 'video.example.test', remark: '影视', proxy: 'p601' })],
    }),
    tunnel('tn-banned-quiet', '封禁无原因', shanghai, { status: 3, created: now - 4 * DAY }),
    tunnel('tn-empty', '空隧道', hongkong, { created: now - 2 * DAY }),
    tunnel('tn-nonode', '待分配', null, {
      created: now - 1 * DAY,
      maps: [mapping(901, 'tcp', '127.0.0.1:22', { remark: 'SSH', proxy: 'p901' })],
    }),
    tunnel('tn%41', '百分号', shanghai, {
      created: now - 3 * DAY,
      maps: [mapping(1001, 'tcp', '127.0.0.1:8000', { remote: 18000, proxy: 'p1001' })],
    }),
    tunnel('tn a&b', '空格与和号', hongkong, {
      status: 1, created: now - 3 * DAY, client: { since: since(0.5), os: 'linux' },
      maps: [mapping(1101, 'tcp', '10.0.0.2:9000', { remote: 49000, remark: '监控', online: true, proxy: 'p1101' })],
    }),
    tunnel('隧道-中文', '中文 ID', shenzhen, {
      created: now - 12 * HOUR,
      maps: [mapping(1201, 'tcp', '127.0.0.1:25565', { remote: 31565, remark: '我的世界', proxy: 'p1201' })],
    }),
    tunnel('tn-hidden', '隐藏', shanghai, { status: -1, created: now - 60 * DAY }),
  ];

  const traffic = {
    'tn-web': week_of_traffic(now, [1.2, 0.8, 2.5, 3.1, 0.4, 1.9, 2.2].map((g) => Math.round(g * GB))),
    'tn/slash': week_of_traffic(now, [12, 9, 15, 11, 8, 14, 3].map((m) => m * MB)),
    'tn-dev': week_of_traffic(now, [0, 0, 310, 520, 0, 45, 120].map((m) => m * MB)),
    'tn-flaky': week_of_traffic(now, [80, 60, 75, 90, 20, 10, 5].map((m) => m * MB)),
    'tn-banned-quiet': week_of_traffic(now, [0, 0, 0, 0, 0, 0, 0]),
    'tn a&b': week_of_traffic(now, [700, 650, 720, 690, 710, 705, 380].map((m) => m * MB)),
  };
  const conns = {
    'tn-web': day_of_conns(now, [310, 290, 450, 780, 1020, 1234]),
    'tn/slash': day_of_conns(now, [3, 2, 0, 1, 4, 0]),
    'tn-dev': day_of_conns(now, [0, 0, 12, 30, 8, 0]),
    'tn a&b': day_of_conns(now, [40, 52, 61, 48, 87, 87]),
  };

  return {
    userInfo: user_info({
      phone: '138****8000',
      picture: avatar('M', '#3b6ef5'),
      plan: { name: 'Corvo 标准版', expires: now + 40 * DAY, used: 12 * GB, traffic: 100 * GB, addon: 20 * GB },
    }),
    nodes: list,
    tunnels,
    traffic,
    conns,
    frpc: { 'tn-flaky': 'reconnects', 'tn-broken': 'launch-fault' },
    domains: [
      { id: 1, domain: 'example.test', note: '主域名', type: 1, created_time: now - 20 * DAY },
      { id: 2, domain: 'murvex-free.test', note: '', type: 2, created_time: now - 200 * DAY },
      { id: 3, domain: '例子.中国', note: '中文域名', type: 1, created_time: now - 7 * DAY },
    ],
    plans: catalogue(),
    notices: [
      { id: 3, title: '维护通知', content: '本周六凌晨 2 点维护，约 30 分钟。' },
      { id: 5, title: '', content: '新节点上线：香港 1。' },
      { id: 8, title: '活动', content: '签到送流量活动进行中，每日签到可领 512 MB。' },
    ],
    chart: dash_chart(now, [0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1].map((g) => Math.round(g * GB))),
    gifts: gift_codes(),
  };
}
