import { describe, expect, test } from 'vitest';
import { to_tunnel_view, type TunnelView } from '../../lib/view_models';
import { runs_as_shown } from './pending_restart';

const view = (node: string, ip: string, maps: object[]): TunnelView =>
  to_tunnel_view({ tunnel_id: 't', name: '家', status: 1, node_info: { name: node, remote_ip: ip }, proxy_info: maps as never }, 0);

const SSH = { id: 1, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 12022, remark: 'SSH', proxy_name: 'p1' };
const BEFORE = view('上海 1', '10.0.0.1', [SSH]);

describe('runs_as_shown', () => {
  test.each([
    ['nothing waits for a restart', null, view('深圳 1', '10.0.0.2', [{ ...SSH, local_port: 2222 }]), true],
    ['an unchanged mapping', BEFORE, view('上海 1', '10.0.0.1', [SSH]), true],
    ['only the remark changed (the frpc does not use it)', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, remark: 'ssh' }]), true],
    ['a new local port', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, local_port: 2222 }]), false],
    ['a new remote port', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, remote_port: 12023 }]), false],
    ['a mapping added since', BEFORE, view('上海 1', '10.0.0.1', [{ ...SSH, id: 2 }]), false],
    ['the tunnel migrated', BEFORE, view('深圳 1', '10.0.0.2', [SSH]), false],
  ])('%s', (_, applied, now, runs) => {
    expect(runs_as_shown(now.maps[0], now, applied)).toBe(runs);
  });
});
