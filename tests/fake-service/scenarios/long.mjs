// Long texts everywhere a screen shows outside text: 12-character Chinese tunnel names, 16-character
// remarks, long node, area and plan names, 63-character domain labels and Chinese domains, a long
// ban reason, outside text that holds HTML markup (which must show as text), and one tunnel whose
// every text is 10,000 characters long. The plan has almost no traffic left.
import { DAY, GB, HOUR, MB, avatar, catalogue, dash_chart, day_of_conns, gift_codes, mapping, node, pack, plan, tunnel, user_info, week_of_traffic } from './parts.mjs';

export const NAME_12 = '家庭影音服务器远程访问线';
export const REMARK_16 = '客厅电视机顶盒的远程管理端口备用';
export const LABEL_63 = 'a-very-long-label-made-of-exactly-sixty-three-characters-ab-cde';
export const MARKUP = '<img src=x onerror="document.title=\'pwned\'"><b>粗体</b>';
const REASON =
  '经系统检测，该隧道在过去七日内多次被用于传播未经授权的影视与音乐资源，且存在大量来自境外的异常访问请求，' +
  '违反了《Murvex 服务使用协议》第四条第二款及第七条的相关规定。封禁期间端口转发已全部停止，如有异议请在工作日内通过控制台提交工单申诉。';

/** A text of exactly 10,000 characters: `head`, then `fill` again and again. */
export function huge(head, fill = 'x') {
  return (head + fill.repeat(Math.ceil(10000 / fill.length))).slice(0, 10000);
}

/** A tunnel whose every text is 10,000 characters long, its id included (plain ASCII, so its address stays within a request line). */
export const HUGE_ID = huge('tn-huge-', '0123456789');

export function build(now) {
  const east = node(201, '上海电信 BGP 高防节点第一机房（超长名称测试节点）', {
    area: '华东地区（含江浙沪皖及周边省份）', city: '上海市浦东新区张江高科技园区', ip: '203.0.113.201',
    net: '电信 / 联通 / 移动 三线 BGP', online: 199, max: 200, tier: 'Zenit', ports: [10000, 65000],
  });
  const south = node(202, '广州联通 CN2 GIA 精品线路节点二号', {
    area: '华南地区', city: '广州市天河区', ip: '203.0.113.202', net: '联通 CN2 GIA', online: 20, max: 100, tier: 'Corvo', ports: [20000, 30000],
  });
  const domain = `${LABEL_63}.example.test`;
  const cjkDomain = '这是一个非常非常长的中文根域名标签用于测试换行与截断显示效果.中国';
  const tunnels = [
    tunnel('tn-long-1', NAME_12, east, {
      status: 1, created: now - 100 * DAY, client: { since: now - 800 * HOUR, os: 'windows', version: '2.0.5-beta.20261201+build.4711' },
      maps: [
        mapping(7001, 'tcp', '192.168.100.200:65535', { remote: 64999, remark: REMARK_16, online: true, proxy: 'p7001' }),
        mapping(7002, 'https', '127.0.0.1:8443', { domain: `${'s'.repeat(63)}.${domain}`, remark: REMARK_16, online: true, proxy: 'p7002' }),
        mapping(7003, 'http', '127.0.0.1:80', { domain: `视频.${cjkDomain}`, remark: '<i>斜体</i>备注', proxy: 'p7003' }),
      ],
    }),
    tunnel('tn-long-2', '办公室打印机与文件共享服', south, {
      created: now - 20 * DAY, client: { since: now - 2 * HOUR, os: 'an-operating-system-with-a-long-name' },
      maps: [mapping(7101, 'udp', '10.10.10.10:51820', { remote: 29999, remark: 'WireGuard 虚拟组网', proxy: 'p7101' })],
    }),
    tunnel('tn-long-banned', '被封禁的超长名称隧道示例', east, { status: 3, reason: REASON, created: now - 9 * DAY }),
    tunnel('tn-markup', '<b>加粗</b>', south, {
      created: now - 3 * DAY,
      maps: [mapping(7201, 'tcp', '127.0.0.1:3000', { remote: 23000, remark: '<script>x</script>', proxy: 'p7201' })],
    }),
    tunnel(HUGE_ID, huge('超长', '名称'), { name: huge('超长节点', 'node-name-'), ip: huge('203.0.113.', '7') }, {
      created: now - 5 * DAY, client: { since: now - HOUR, os: huge('os-', 'o'), version: huge('2.0.5-', 'v') },
      maps: [
        mapping(7301, 'tcp', `${huge('10.', '1')}:8080`, { remote: 21000, remark: huge('备注', 'remark-'), proxy: huge('p-', 'p') }),
        mapping(7302, 'https', '127.0.0.1:8443', { domain: `${huge('d', 'domain')}.example.test`, remark: huge('', '长'), proxy: huge('q-', 'q') }),
      ],
    }),
  ];
  return {
    userInfo: user_info({
      phone: '138****8000',
      picture: avatar('长', '#7c3aed'),
      plan: { name: 'Zenit 专业版 · 年付企业定制超长套餐名称（含附加流量包）', expires: now + 365 * DAY, used: 2039 * GB, traffic: 2048 * GB, addon: 0 },
    }),
    nodes: [east, south],
    tunnels,
    traffic: {
      'tn-long-1': week_of_traffic(now, [900, 1800, 2500, 1200, 3300, 4100, 5600].map((g) => g * GB)),
      'tn-long-2': week_of_traffic(now, [1, 2, 3, 4, 5, 6, 7].map((m) => m * MB)),
    },
    conns: { 'tn-long-1': day_of_conns(now, [99999, 123456, 1234567]) },
    frpc: {},
    domains: [
      { id: 301, domain, note: '备注八个字以内', type: 1, created_time: now - 30 * DAY },
      { id: 302, domain: cjkDomain, note: '中文域名', type: 1, created_time: now - 20 * DAY },
      { id: 303, domain: `${'b'.repeat(63)}.murvex-free.test`, note: MARKUP, type: 2, created_time: now - 10 * DAY },
    ],
    plans: [
      ...catalogue(),
      plan(21, 'Zenit 专业版 · 年付企业定制超长套餐名称（含附加流量包）', 3, 'Zenit', {
        traffic: 24576, bandwidth: 1000, tunnels: 999, ports: 999, desc: `适合大型团队与高并发业务场景，${MARKUP}，含专属客服。`, tags: ['限时特惠·仅此一次'], fee: '9999.99', discount: '8888.88',
      }),
      pack(22, 10240, 499, { tag: '年度最大优惠·超大容量流量包' }),
    ],
    notices: [
      { id: 1, title: MARKUP, content: `<script>document.title = 'pwned'</script>${MARKUP}` },
      { id: 2, title: '关于节点维护与线路调整以及新版本客户端发布的重要通知（请务必阅读）', content: REASON.repeat(3) },
    ],
    chart: dash_chart(now, [5, 10, 20, 40, 80, 160, 320].map((g) => g * GB)),
    gifts: { ...gift_codes(), 'MARKUP-1': { name: `<b>流量包</b> 10G ${MARKUP}`, traffic: 10 } },
  };
}
