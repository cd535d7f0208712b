import { describe, expect, test } from 'vitest';
import { default_port_mapping, type PortMappingInput } from '../../lib/api/port_relation';
import type { NodeOption } from '../../lib/view_models';
import { group_nodes_by_area } from './nodes';
import {
  IPV4_PATTERN,
  SUB_DOMAIN_PATTERN,
  is_valid_port,
  mentions_realname,
  port_range_rule,
  remote_port_rule,
  rename_rule,
  tunnel_name_rule,
  validate_mapping,
  validate_mapping_edit,
} from './rules';

const node = (over: Partial<NodeOption> = {}): NodeOption => ({
  nodeID: 1,
  name: '上海 1',
  area: '华东',
  netType: 'BGP',
  online: true,
  onlineCount: 3,
  tier: 'Nimbo',
  load: 0.2,
  startPort: 10000,
  endPort: 20000,
  disabledUdp: false,
  ...over,
});

describe('patterns', () => {
  test.each([
    ['127.0.0.1', true],
    ['0.7.10.255', true],
    ['199.200.249.250', true],
    ['01.0.0.1', false],
    ['256.0.0.1', false],
    ['1.2.3', false],
    ['1.2.3.4.5', false],
    [' 1.2.3.4', false],
    ['1.2.3.4\n', false],
    ['１.2.3.4', false],
    ['a.b.c.d', false],
  ])('IPV4_PATTERN %j → %s', (text, ok) => expect(IPV4_PATTERN.test(text)).toBe(ok));

  test.each([
    ['home', true],
    ['api.v1', true],
    ['a-b.c9', true],
    ['x'.repeat(63), true],
    ['x'.repeat(64), false],
    ['-home', false],
    ['home-', false],
    ['a..b', false],
    ['.a', false],
    ['a.', false],
    ['家', false],
    ['a_b', false],
    ['', false],
  ])('SUB_DOMAIN_PATTERN %j → %s', (text, ok) => expect(SUB_DOMAIN_PATTERN.test(text)).toBe(ok));
});

describe('ports', () => {
  test.each([
    ['1', true, null],
    ['65535', true, null],
    [' 22 ', true, null],
    ['', false, null],
    ['   ', false, null],
    ['0', false, '端口需在 1-65535'],
    ['65536', false, '端口需在 1-65535'],
    ['99999', false, '端口需在 1-65535'],
    ['8080.5', false, '端口需在 1-65535'],
    ['-1', false, '端口需在 1-65535'],
    ['abc', false, '端口需在 1-65535'],
  ])('%j: is_valid_port %s, port_range_rule %j', (text, valid, rule) => {
    expect(is_valid_port(text)).toBe(valid);
    expect(port_range_rule(text)).toBe(rule);
  });

  test.each([
    ['', null, null],
    ['abc', null, '远程端口需为数字'],
    ['8080.5', null, '端口需在 1-65535'],
    ['0', null, '端口需在 1-65535'],
    ['70000', null, '端口需在 1-65535'],
    ['8080', null, null],
    ['8080', node(), '需在 10000-20000'],
    ['20001', node(), '需在 10000-20000'],
    ['10000', node(), null],
    ['20000', node(), null],
    ['8080', node({ startPort: undefined, endPort: undefined }), null],
  ])('remote port %j on node %j → %j', (text, on, message) => expect(remote_port_rule(text, on)).toBe(message));
});

describe('names and messages', () => {
  test.each([
    ['', '请填写隧道名称'],
    ['   ', '请填写隧道名称'],
    ['homelab', null],
    ['一二三四五六七八九十一二', null],
    ['一二三四五六七八九十一二三', '最多 12 字'],
    ['😀'.repeat(12), null],
  ])('tunnel name %j → %j', (name, message) => expect(tunnel_name_rule(name)).toBe(message));

  test.each([
    ['', '请填写名称'],
    ['一二三四五六七八九十一二', null],
    ['abcdefghijklm', '最多 12 字'],
  ])('rename %j → %j', (name, message) => expect(rename_rule(name)).toBe(message));

  test.each([
    ['请先完成实名认证', true],
    ['需要身份认证后再试', true],
    ['身份信息有误', false],
    ['认证失败', false],
    ['节点不可用', false],
    ['', false],
    [undefined, false],
  ])('mentions_realname %j → %s', (text, yes) => expect(mentions_realname(text)).toBe(yes));
});

describe('validate_mapping', () => {
  const m = (over: Partial<PortMappingInput>): PortMappingInput => ({ ...default_port_mapping(), local_port: '22', ...over });
  const create = (on: NodeOption | null = null) => ({ kind: 'node', node: on }) as const;
  const add = { kind: 'range' } as const;
  const web = { sub_domain: 'home', domain_id: 1 } as const;

  test.each([
    ['a filled tcp entry', m({}), create(), {}],
    ['defaults without a local port', m({ local_port: '' }), create(), { local_port: '请填本地端口' }],
    ['empty and malformed IP', m({ local_ip: '' }), create(), { local_ip: '请填本地 IP' }],
    ['malformed IP', m({ local_ip: '10.0.0.256' }), create(), { local_ip: 'IP 格式不正确，如 127.0.0.1' }],
    [
      'fractional and zero ports',
      m({ local_port: '8080.5', remote_port: '0' }),
      create(),
      { local_port: '端口需在 1-65535', remote_port: '端口需在 1-65535' },
    ],
    ['remote port outside the node range', m({ remote_port: '8080' }), create(node()), { remote_port: '需在 10000-20000' }],
    ['the add form ignores node ranges', m({ remote_port: '8080' }), add, {}],
    ['the add form checks the remote port as a port', m({ remote_port: '99999' }), add, { remote_port: '端口需在 1-65535' }],
    ['remark of 17 characters', m({ remark: '备'.repeat(17) }), create(), { remark: '最多 16 字' }],
    ['remark of 16 characters', m({ remark: '备'.repeat(16) }), create(), {}],
    [
      'http needs sub-domain and root domain',
      m({ protocol: 'http' }),
      create(),
      { sub_domain: '请填写子域名', domain_id: '请选择顶级域名' },
    ],
    ['http sub-domain pattern', m({ protocol: 'http', sub_domain: 'a_b', domain_id: 2 }), create(), { sub_domain: '子域名格式不正确' }],
    [
      'http auth at most 12 characters; remote port not checked',
      m({ protocol: 'http', ...web, http_user: 'u'.repeat(13), http_pass: 'p'.repeat(13), remote_port: 'x' }),
      create(node()),
      { http_user: '最多 12 字', http_pass: '最多 12 字' },
    ],
    ['https from http needs both paths', m({ protocol: 'https', ...web }), add, { crt_path: '请输入证书路径', key_path: '请输入密钥路径' }],
    ['https from https needs no paths', m({ protocol: 'https', originProtocol: 'https', ...web }), add, {}],
    ['udp like tcp', m({ protocol: 'udp', remote_port: 'abc' }), create(), { remote_port: '远程端口需为数字' }],
  ])('%s', (_, entry, remote, errors) => expect(validate_mapping(entry, remote)).toEqual(errors));
});

describe('validate_mapping_edit', () => {
  const f = (over: Partial<Parameters<typeof validate_mapping_edit>[0]> = {}) => ({
    local_ip: '127.0.0.1',
    local_port: '22',
    remote_port: '',
    remark: '',
    ...over,
  });
  test.each([
    ['filled', f(), 'tcp', {}],
    [
      'trimmed texts pass',
      f({ local_ip: ' 10.0.0.2 ', local_port: ' 80 ', remote_port: ' 12000 ', remark: ` ${'备'.repeat(16)} ` }),
      'tcp',
      {},
    ],
    ['empty ip and port', f({ local_ip: ' ', local_port: '' }), 'udp', { local_ip: '请填本地 IP', local_port: '请填本地端口' }],
    ['bad ip', f({ local_ip: '1.2.3' }), 'tcp', { local_ip: 'IP 格式不正确，如 127.0.0.1' }],
    ['fractional local port', f({ local_port: '8080.5' }), 'tcp', { local_port: '端口需为 1-65535 的整数' }],
    ['zero local port', f({ local_port: '0' }), 'tcp', { local_port: '端口需为 1-65535 的整数' }],
    ['bad remote port on tcp', f({ remote_port: '65536' }), 'tcp', { remote_port: '端口需为 1-65535 的整数' }],
    ['remote port ignored on http', f({ remote_port: 'junk' }), 'http', {}],
    ['long remark', f({ remark: 'r'.repeat(17) }), 'https', { remark: '备注最多 16 字' }],
  ])('%s', (_, fields, protocol, errors) => expect(validate_mapping_edit(fields, protocol)).toEqual(errors));
});

describe('group_nodes_by_area', () => {
  const nodes = [
    node({ nodeID: 1, name: '上海 1', area: '华东', netType: 'BGP' }),
    node({ nodeID: 2, name: '深圳 1', area: '华南', netType: 'bgp' }),
    node({ nodeID: 3, name: '杭州 2', area: '华东', netType: '电信' }),
    node({ nodeID: 4, name: 'Tokyo', area: '海外', netType: undefined }),
  ];
  const ids = (groups: ReturnType<typeof group_nodes_by_area>) => groups.map(([area, list]) => [area, list.map((n) => n.nodeID)]);

  test.each([
    [
      '',
      [
        ['华东', [1, 3]],
        ['华南', [2]],
        ['海外', [4]],
      ],
    ],
    [
      '  BgP ',
      [
        ['华东', [1]],
        ['华南', [2]],
      ],
    ],
    ['华东', [['华东', [1, 3]]]],
    ['tokyo', [['海外', [4]]]],
    ['杭州', [['华东', [3]]]],
    ['none', []],
  ])('search %j', (search, expected) => expect(ids(group_nodes_by_area(nodes, search))).toEqual(expected));
});
