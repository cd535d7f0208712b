import { describe, expect, test } from 'vitest';
import type { TunnelHostStatus } from '../host/commands';
import { to_tunnel_view, type TunnelView } from '../view_models';
import { as_run_here } from './as_run_here';

const SSH = { id: 1, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 12022, remark: 'SSH', proxy_name: 'p1' };
const WEB = { id: 2, protocol: 'http', local_ip: '127.0.0.1', local_port: 80, domain: 'a.example.test', proxy_name: 'p2' };
const view = (node: string, ip: string, maps: object[], status = 0): TunnelView =>
  to_tunnel_view({ tunnel_id: 't', name: '家', status, node_info: { name: node, remote_ip: ip }, proxy_info: maps as never }, 0);

// Started on 上海 1 with SSH on port 22; since then SSH moved to port 2222 and WEB was added.
const BEFORE = view('上海 1', '10.0.0.1', [SSH]);
const NOW = view('上海 1', '10.0.0.1', [{ ...SSH, local_port: 2222 }, WEB]);
const shown = (t: Pick<TunnelView, 'node' | 'ip' | 'maps' | 'protos'>) => ({
  node: t.node,
  ip: t.ip,
  ports: t.maps.map((m) => m.local),
  protos: t.protos,
});

describe('a tunnel as it runs here', () => {
  const waiting = new Map([['t', BEFORE]]);
  test.each<[string, TunnelHostStatus | undefined, boolean, boolean]>([
    ['no local status', undefined, false, false],
    ['stopped', 'stopped', false, false],
    ['starting', 'starting', false, true],
    ['running', 'running', false, true],
    ['reconnecting', 'errored', false, true],
    ['banned while running', 'running', true, false],
    ['banned while reconnecting', 'errored', true, false],
  ])('%s: what runs, and whether a change waits', (_, local, banned, waits) => {
    const tunnel = banned ? { ...NOW, locked: true } : NOW;
    const alone = as_run_here(tunnel, local, new Map());
    expect([shown(alone), alone.restart]).toEqual([shown(NOW), null]);
    const here = as_run_here(tunnel, local, waiting);
    expect(shown(here)).toEqual(shown(waits ? BEFORE : NOW));
    expect(here.restart && { nextNode: here.restart.nextNode, waiting: [...here.restart.waiting] }).toEqual(
      waits ? { nextNode: null, waiting: [1, 2] } : null,
    );
  });

  test.each([
    ['another node', view('深圳 1', '10.0.0.2', [SSH]), '深圳 1'],
    ['the same name at another address', view('上海 1', '10.0.0.9', [SSH]), '上海 1'],
    ['the same node, a remark changed (frpc does not use it)', view('上海 1', '10.0.0.1', [{ ...SSH, remark: 'ssh' }]), null],
  ])('%s: where the restart moves it, and what waits for it', (_, now, nextNode) => {
    const restart = as_run_here(now, 'running', new Map([['t', BEFORE]])).restart;
    expect(restart?.nextNode).toBe(nextNode);
    expect([...(restart?.waiting ?? [])]).toEqual(nextNode === null ? [] : [1]);
  });
});
