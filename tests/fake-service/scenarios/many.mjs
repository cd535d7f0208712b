// A busy account: 48 tunnels (some online at the service, some banned, one hidden) with one to six
// mappings each, 36 nodes in 12 cities, 120 notices, 25 domains, several plans per tier and six
// traffic packs, a plan that runs out in three days with 5 % of its traffic left, already checked
// in today. Generated from a fixed seed, so every start gives the same account.
import {
  DAY, GB, HOUR, MB, avatar, catalogue, dash_chart, day_of_conns, gift_codes, mapping, node, pack, plan, sequence, tunnel,
  user_info, week_of_traffic,
} from './parts.mjs';

const CITIES = [
  ['华东', '上海'], ['华东', '杭州'], ['华东', '南京'], ['华南', '广州'], ['华南', '深圳'], ['西南', '成都'],
  ['华北', '北京'], ['华中', '武汉'], ['香港', '香港'], ['海外', '东京'], ['海外', '新加坡'], ['海外', '洛杉矶'],
];
const NETS = ['BGP', '电信', '联通', '移动', 'CN2'];
const TIERS = ['Nimbo', 'Corvo', 'Zenit'];
const SERVICES = ['NAS', '远程桌面', '网站', '数据库', '监控', '游戏服', '下载机', '测试环境'];
const PROTOCOLS = ['tcp', 'tcp', 'udp', 'http', 'https', 'tcp'];
const SYSTEMS = ['darwin', 'windows', 'linux', 'android'];
const TITLES = ['维护通知', '活动', '版本更新', '', '安全提示'];

function nodes(rnd) {
  const out = [];
  CITIES.forEach(([area, city], c) => {
    for (let k = 0; k < 3; k++) {
      const i = c * 3 + k;
      const max = [50, 100, 200, 500, 0][rnd(5)];
      let status = i % 9 === 4 ? 0 : 1;
      if (i === 20) status = -1;
      if (i === 31) status = 3;
      out.push(node(100 + i, `${city} ${k + 1}`, {
        area, city, ip: `198.51.100.${i + 1}`, net: NETS[rnd(NETS.length)], status, online: status === 1 ? rnd(max + 1) : 0, max,
        tier: TIERS[i % 3], ports: [10000 + i * 1000, 10999 + i * 1000], udp: i % 5 !== 2,
      }));
    }
  });
  return out;
}

export function build(now) {
  const rnd = sequence(20260101);
  const nodeList = nodes(rnd);
  const usable = nodeList.filter((n) => n.status === 1);
  const domains = Array.from({ length: 25 }, (_, i) => ({
    id: 100 + i,
    domain: i % 6 === 5 ? `free${i}.murvex-free.test` : `site${String(i + 1).padStart(2, '0')}.example.test`,
    note: i % 3 === 0 ? `站点 ${i + 1}` : '',
    type: i % 6 === 5 ? 2 : 1,
    created_time: now - (i + 1) * 5 * DAY,
  }));
  const userDomains = domains.filter((d) => d.type === 1);

  const tunnels = [];
  const traffic = {};
  const conns = {};
  let mapId = 10000;
  for (let i = 0; i < 48; i++) {
    const id = `tn-${String(i + 1).padStart(3, '0')}`;
    const on = usable[(i * 7) % usable.length];
    const online = i % 6 === 0;
    const banned = i % 13 === 5;
    const maps = Array.from({ length: 1 + rnd(6) }, (_, k) => {
      const protocol = on.disabled_udp && PROTOCOLS[(i + k) % 6] === 'udp' ? 'tcp' : PROTOCOLS[(i + k) % 6];
      const web = protocol === 'http' || protocol === 'https';
      mapId += 1;
      return mapping(mapId, protocol, `${k % 2 ? '192.168.1.' + (10 + k) : '127.0.0.1'}:${[22, 80, 443, 3389, 8080, 5432][k]}`, {
        remote: web ? undefined : on.start_port + (mapId % 1000),
        domain: web ? `svc${mapId}.${userDomains[mapId % userDomains.length].domain}` : undefined,
        remark: k % 3 === 2 ? '' : `${SERVICES[(i + k) % SERVICES.length]}端口`,
        online: online && k % 4 !== 3,
        proxy: k === 5 ? undefined : `p${mapId}`,
      });
    });
    let status = online ? 1 : 0;
    if (banned) status = 3;
    if (i === 47) status = -1;
    tunnels.push(tunnel(id, `${SERVICES[i % SERVICES.length]} ${Math.floor(i / SERVICES.length) + 1}`, on, {
      status, reason: banned && i % 2 ? '流量异常，涉嫌违规使用' : undefined, created: now - (i + 1) * 2 * DAY,
      client: i % 4 === 3 ? undefined : { since: now - (1 + rnd(200)) * HOUR, os: SYSTEMS[i % SYSTEMS.length] },
      maps,
    }));
    traffic[id] = week_of_traffic(now, Array.from({ length: 7 }, () => (i % 5 === 4 ? 0 : rnd(2000) * MB)));
    conns[id] = day_of_conns(now, Array.from({ length: 6 }, () => rnd(i % 8 === 0 ? 5000 : 200)));
  }

  return {
    userInfo: user_info({
      phone: '186****2233',
      picture: avatar('Z', '#c2410c'),
      checkedIn: true,
      plan: { name: 'Zenit 专业版', expires: now + 3 * DAY - HOUR, used: String(760 * GB), traffic: String(500 * GB), addon: 300 * GB },
    }),
    nodes: nodeList,
    tunnels,
    traffic,
    conns,
    frpc: {},
    domains,
    plans: [
      ...catalogue(),
      plan(4, 'Nimbo 季付版', 1, 'Nimbo', { traffic: 60, bandwidth: 5, tunnels: 2, ports: 3, desc: '三个月更省', fee: '16.00', discount: '15.00' }),
      plan(5, 'Corvo 年付版', 2, 'Corvo', { traffic: 1200, bandwidth: 20, tunnels: 8, ports: 10, desc: '全年无忧', tags: ['推荐'], fee: '180', discount: '150' }),
      plan(6, 'Zenit 年付版', 3, 'Zenit', { traffic: 6000, bandwidth: 100, tunnels: 30, ports: 30, fee: 580 }),
      plan(7, 'Zenit 企业版', 3, 'Zenit', { traffic: 2048, bandwidth: 500, tunnels: 100, ports: 50, desc: '专属节点', fee: 298, discount: 298 }),
      pack(12, 50, 6),
      pack(13, 500, 36),
      pack(14, 1024, 72),
      { ...pack(15, 20, 0), type: 1, name: '内部记录（不展示）' },
    ],
    notices: Array.from({ length: 120 }, (_, i) => ({
      id: i + 1,
      title: TITLES[i % TITLES.length],
      content: `第 ${i + 1} 条公告：${['节点扩容完成。', '客户端新版本可用。', '签到活动延长一周。', '请勿传播违规内容。'][i % 4]}`,
    })),
    chart: dash_chart(now, Array.from({ length: 10 }, (_, i) => (i + 1) * 250 * MB), { asText: false }),
    gifts: gift_codes(),
  };
}
