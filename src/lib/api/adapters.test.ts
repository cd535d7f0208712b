import { describe, expect, test } from 'vitest';
import {
  adapt_daily_traffic,
  adapt_dash_data,
  adapt_domains,
  adapt_node_areas,
  adapt_node_view,
  adapt_plans,
  adapt_tunnel,
  adapt_tunnel_conns,
  adapt_tunnel_list,
  adapt_tunnel_traffic,
  adapt_user_info,
} from './adapters';
import { ServiceDataError, service_data } from './load';
import { flag, num, text, time } from './read';

describe('readers', () => {
  test.each([
    [num(7), 7],
    [num(' 12.5 '), 12.5],
    [num('-1'), -1],
    [num('1e3'), 1000],
    [num(''), null],
    [num('12abc'), null],
    [num('0x10'), null],
    [num('Infinity'), null],
    [num(NaN), null],
    [num(true), null],
    [num({}), null],
    [num([3]), null],
    [text('a'), 'a'],
    [text(''), ''],
    [text(null), ''],
    [text(undefined), ''],
    [text(12), '—'],
    [text({ a: 1 }), '—'],
    [text(['x']), '—'],
    [text(false), '—'],
    [flag(true), true],
    [flag(0), false],
    [flag('1'), true],
    [flag('false'), false],
    [flag('yes'), null],
    [time(1_700_000_000_000), 1_700_000_000_000],
    [time('1700000000000'), 1_700_000_000_000],
    [time('2026-06-07'), new Date(2026, 5, 7).getTime()],
    [time('2026-06-07 08:30:05'), new Date(2026, 5, 7, 8, 30, 5).getTime()],
    [time('2026-06-07T00:00:00Z'), Date.UTC(2026, 5, 7)],
    [time('2028-02-29 23:59:59'), new Date(2028, 1, 29, 23, 59, 59).getTime()],
    [time('2026-13-45 99:99'), null],
    [time('2026-02-29'), null],
    [time('2026-04-31'), null],
    [time('2026-06-07 24:00'), null],
    [time('soon'), null],
    [time(''), null],
    [time({}), null],
  ])('%j → %j', (got, expected) => expect(got).toEqual(expected));
});

const TUNNEL = {
  tunnel_id: 't1',
  name: '家里 NAS',
  status: 1,
  banned_reason: '',
  created_time: 5,
  node_info: { name: '上海 1', remote_ip: '203.0.113.10' },
  tun_conns_info: { created_time: 6, client_os: 'linux', client_version: '0.71.0' },
  proxy_info: [
    {
      id: 1,
      protocol: 'tcp',
      local_ip: '127.0.0.1',
      local_port: 22,
      remote_port: 12022,
      remark: '',
      domain: '',
      status: 1,
      proxy_name: 'p1',
    },
  ],
};

describe('tunnel records', () => {
  test.each([
    ['a whole record', TUNNEL, TUNNEL],
    [
      'numbers as digit texts',
      { ...TUNNEL, status: '3', created_time: '5', proxy_info: [{ ...TUNNEL.proxy_info[0], id: '1', local_port: '22', status: '1' }] },
      { ...TUNNEL, status: 3, proxy_info: [TUNNEL.proxy_info[0]] },
    ],
    [
      'texts of other types, numbers that are no numbers',
      { ...TUNNEL, name: 42, banned_reason: { x: 1 }, status: 'online', node_info: { name: ['a'], remote_ip: null } },
      { ...TUNNEL, name: '—', banned_reason: '—', status: null, node_info: { name: '—', remote_ip: '' } },
    ],
    [
      'lists that are not lists, parts that are not objects, elements that are not records',
      {
        ...TUNNEL,
        proxy_info: [null, 7, 'x', { protocol: 'tcp' }, { ...TUNNEL.proxy_info[0], local_port: 'ssh' }],
        node_info: 'sh',
        tun_conns_info: [1],
      },
      { ...TUNNEL, proxy_info: [{ ...TUNNEL.proxy_info[0], local_port: null }], node_info: null, tun_conns_info: null },
    ],
    ['a numeric id', { ...TUNNEL, tunnel_id: 42, proxy_info: 'none' }, { ...TUNNEL, tunnel_id: '42', proxy_info: [] }],
  ])('%s', (_, data, expected) => {
    expect(adapt_tunnel(data)).toEqual(expected);
  });

  test.each([
    ['a text', 'tunnel'],
    ['a number', 7],
    ['a list', [TUNNEL]],
    ['null', null],
    ['no id', { ...TUNNEL, tunnel_id: '' }],
    ['an object id', { ...TUNNEL, tunnel_id: {} }],
  ])('a detail that is %s is no tunnel', (_, data) => expect(adapt_tunnel(data)).toBeNull());

  test('a list keeps its records and drops what is no record; a list that is not a list, or of nothing readable, is unreadable', () => {
    expect(adapt_tunnel_list([null, TUNNEL, 'x', { name: 'no id' }, [TUNNEL]])).toEqual([TUNNEL]);
    expect(adapt_tunnel_list([])).toEqual([]);
    for (const data of [null, {}, { list: [TUNNEL] }, 'x', 3, [1, 2], [null], [{ name: 'no id' }]]) expect(adapt_tunnel_list(data)).toBeNull();
  });
});

describe('account record', () => {
  const INFO = {
    personal_info: { phone_number: '138****8000', avatar: '', check_in_status: 0, auth_status: 1 },
    plan_info: {
      plan_name: 'Corvo 标准版',
      expire_date: 1_900_000_000_000,
      plan_status: 1,
      used_traffic: 1,
      plan_traffic: 2,
      addon_traffic: 0,
    },
  };
  test.each([
    ['a whole record', INFO, INFO],
    ['no plan part', { personal_info: INFO.personal_info, plan_info: null }, { personal_info: INFO.personal_info, plan_info: null }],
    [
      'numbers as digit texts, texts of other types',
      {
        personal_info: { ...INFO.personal_info, phone_number: 13800138000, auth_status: '1' },
        plan_info: { ...INFO.plan_info, expire_date: '1900000000000', used_traffic: 'lots' },
      },
      { personal_info: { ...INFO.personal_info, phone_number: '—' }, plan_info: { ...INFO.plan_info, used_traffic: null } },
    ],
    ['data that is no object', [INFO], null],
    ['no personal part', { plan_info: INFO.plan_info }, null],
    ['an empty object', {}, null],
    ['a personal part that is no object', { ...INFO, personal_info: 'me' }, null],
    ['a plan part that is no object', { ...INFO, plan_info: [1] }, null],
    ['an expiry that is no time', { ...INFO, plan_info: { ...INFO.plan_info, expire_date: 'never' } }, null],
  ])('%s', (_, data, expected) => expect(adapt_user_info(data)).toEqual(expected));
});

describe('other records', () => {
  test('nodes, node view, plans, domains, notices and series', () => {
    expect(
      adapt_node_areas([
        { area: 'A', node_detail: [null, { nodeID: '3', name: 'n', status: '1', tun_max: 'x', disabled_udp: 'true' }] },
        5,
      ]),
    ).toEqual([
      {
        area: 'A',
        node_detail: [
          {
            nodeID: 3,
            name: 'n',
            net_type: '',
            status: 1,
            online_count: null,
            tun_max: null,
            plan_level: '',
            start_port: null,
            end_port: null,
            disabled_udp: true,
          },
        ],
      },
    ]);
    expect(
      adapt_node_view({
        node_list: [
          { level_name: 'Nimbo', area_data: [{ location: 9, node_item: [{ node_name: 'n', status: '1', online_count: '4' }, null] }] },
        ],
      }),
    ).toEqual({
      node_list: [
        {
          level_name: 'Nimbo',
          area_data: [{ location: '—', node_item: [{ node_name: 'n', net_type: '', status: 1, online_count: 4, tun_max: null }] }],
        },
      ],
    });
    expect(adapt_node_view({ node_list: 'x' })).toBeNull();
    expect(
      adapt_plans([
        { id: 1, name: 'P', type: '2', plan_level: '1', traffic: '100', monthly_fee: '¥30', tag: ['热卖', 3, null] },
        { name: 'no id' },
        { id: 2, tag: '特惠' },
      ]),
    ).toEqual([
      {
        id: 1,
        name: 'P',
        type: 2,
        plan_level: 1,
        level_name: '',
        traffic: 100,
        bandwidth: null,
        tunnel_limit: null,
        tunnel_peer_port_limit: null,
        simple_desc: '',
        tag: ['热卖'],
        monthly_fee: null,
        monthly_fee_discount: null,
      },
      expect.objectContaining({ id: 2, tag: ['特惠'] }),
    ]);
    expect(adapt_domains([{ id: '2', domain: 'a.test', note: { x: 1 }, type: '2', created_time: 'yesterday' }, null])).toEqual([
      { id: 2, domain: 'a.test', note: '—', type: 2, created_time: null },
    ]);
    expect(adapt_dash_data({ page_info: { notice: [{ id: '9', title: 1, content: 'b' }, { title: 'no id' }, null] } })).toEqual({
      page_info: { notice: [{ id: 9, title: '—', content: 'b' }] },
    });
    expect(adapt_dash_data({ page_info: 'none' })).toEqual({ page_info: { notice: [] } });
    expect(adapt_dash_data('x')).toBeNull();
    expect(adapt_daily_traffic([{ date: '2026-06-07', traffic: '5' }, { date: 'bad', traffic: 1 }, null])).toEqual([
      { date: new Date(2026, 5, 7).getTime(), traffic: 5 },
    ]);
    expect(adapt_tunnel_traffic([{ time: '2', total: 'x' }, { total: 1 }])).toEqual([{ time: 2, total: null }]);
    expect(
      adapt_tunnel_conns([
        { time_stamp: 1, connections: '4' },
        { time_stamp: 2, connections: 'many' },
      ]),
    ).toEqual([{ time_stamp: 1, connections: 4 }]);
    for (const adapt of [adapt_daily_traffic, adapt_tunnel_traffic, adapt_tunnel_conns, adapt_plans, adapt_domains, adapt_node_areas]) {
      expect(adapt({ list: [] })).toBeNull();
    }
  });
});

describe('the loaders’ rule', () => {
  const reply = (body: unknown) => () => Promise.resolve(body);
  test.each([
    ['no reply', () => Promise.reject(new Error('请求失败：offline')), 'no-reply'],
    ['a body that is not JSON', reply('<html>502</html>'), 'not-an-envelope'],
    ['JSON that is no envelope', reply([1, 2]), 'not-an-envelope'],
    ['another code', reply({ code: 40000, msg: '服务繁忙', data: [] }), 'refused'],
    ['no code', reply({ msg: 'ok', data: [] }), 'refused'],
    ['a message that is no text', reply({ code: 50000, msg: { text: 'x' }, data: null }), 'refused'],
    ['data of another shape', reply({ code: 10000, msg: 'ok', data: { list: [] } }), 'unreadable'],
  ])('%s fails', async (_, call, failure) => {
    const err = await service_data(call(), adapt_tunnel_list).catch((e) => e);
    expect(err).toBeInstanceOf(ServiceDataError);
    expect(err.failure).toBe(failure);
    expect(typeof err.msg).toBe('string');
  });

  test.each([
    ['code 10000', { code: 10000, msg: 'ok', data: [TUNNEL] }],
    ['code "10000"', { code: '10000', msg: 'ok', data: [TUNNEL] }],
  ])('%s with readable data succeeds', async (_, body) => {
    await expect(service_data(reply(body)(), adapt_tunnel_list)).resolves.toEqual([TUNNEL]);
  });
});
