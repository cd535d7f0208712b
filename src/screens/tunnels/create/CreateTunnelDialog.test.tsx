import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../../test/fake_ipc';
import { api_handler, ok, refused, requests } from '../../../test/fake_api';
import { TestRoot } from '../../../test/TestRoot';
import type { NodeOption } from '../../../lib/view_models';
import { CreateTunnelDialog } from './CreateTunnelDialog';

const NO_UDP: NodeOption = {
  nodeID: 12,
  name: '杭州 2',
  area: '华东',
  netType: '电信',
  online: true,
  onlineCount: 150,
  tier: 'Corvo',
  load: 0.75,
  startPort: 20000,
  endPort: 30000,
  disabledUdp: true,
};

let ipc: FakeIpc;
beforeEach(() => {
  ipc = install_fake_ipc('console', {
    api_request: () => ({ status: 200, body: JSON.stringify({ code: 10000, msg: 'ok', data: [] }) }),
  });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

function open(over: Partial<Parameters<typeof CreateTunnelDialog>[0]> = {}) {
  const props = { onClose: vi.fn(), onDone: vi.fn(), onNeedRealname: vi.fn() };
  render(<CreateTunnelDialog open nodes={[NO_UDP]} hasActivePlan hasVerifiedIdentity {...props} {...over} />, { wrapper: TestRoot });
  return props;
}

const cards = () => [...document.querySelectorAll('.tn-map-card')];
const tab = (name: string) => screen.getAllByRole('tab', { name }).find((t) => t.closest('.tn-map-card.open'))! as HTMLButtonElement;

describe('CreateTunnelDialog', () => {
  test('a mapping set to UDP stays UDP when a node without UDP is chosen; only choosing UDP anew is prevented', () => {
    open();
    fireEvent.click(tab('UDP'));
    fireEvent.click(screen.getByRole('button', { name: /杭州 2/ }));
    expect(tab('UDP').getAttribute('aria-selected')).toBe('true');
    expect(tab('UDP').getAttribute('aria-disabled')).toBe('true');
    fireEvent.click(tab('TCP'));
    fireEvent.click(tab('UDP'));
    expect(tab('TCP').getAttribute('aria-selected')).toBe('true');
  });

  test('removing a card leaves the other cards their own open state and messages', async () => {
    open();
    fireEvent.click(screen.getByRole('button', { name: /添加新端口/ }));
    fireEvent.change(screen.getByLabelText('本地端口'), { target: { value: '80' } });
    fireEvent.click(screen.getByRole('button', { name: /添加新端口/ }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '创建' })));
    expect(cards().map((c) => c.classList.contains('has-error'))).toEqual([true, false, true]);
    // The third card is open; removing the first keeps it open and keeps its message.
    fireEvent.click(screen.getAllByTitle('删除端口')[0]);
    expect(cards().map((c) => [c.classList.contains('open'), c.classList.contains('has-error')])).toEqual([
      [false, false],
      [true, true],
    ]);
    expect(screen.getByText('请填本地端口')).toBeTruthy();
    expect(cards()[0].querySelector('.tn-map-addr')?.textContent).toBe('127.0.0.1:80');
    fireEvent.click(screen.getAllByTitle('删除端口')[0]);
    expect(screen.queryByTitle('删除端口')).toBeNull();
    expect(screen.getByRole('button', { name: /添加新端口/ }).textContent).toBe('添加新端口 （1 / 20）');
  });

  test.each([
    ['without an active plan a warning, no request', { hasActivePlan: false, hasVerifiedIdentity: false }, 'warning'],
    ['without verified identity the opener is told, no request', { hasVerifiedIdentity: false }, 'realname'],
  ])('%s', async (_, over, outcome) => {
    const props = open(over);
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '创建' })));
    expect(requests(ipc, '/user/tunnel/add')).toEqual([]);
    expect(props.onNeedRealname).toHaveBeenCalledTimes(outcome === 'realname' ? 1 : 0);
    expect(document.querySelector('.ant-message-notice')?.textContent ?? '').toBe(outcome === 'warning' ? '请先购买订阅后再创建隧道' : '');
    expect(screen.queryByText('请填写隧道名称')).toBeNull();
  });
});

test('nodes the dialog loads itself are kept from an earlier opening when a reload fails, under the failure, and can be used', async () => {
  const AREAS = [{ area: '华东', node_detail: [{ nodeID: 12, name: '杭州 2', status: 1, online_count: 3, tun_max: 10 }] }];
  const routes = { '/user/node/able': ok(AREAS), '/user/domain/list': ok([]) };
  ipc.handlers.api_request = api_handler(routes);
  const props = {
    nodes: [],
    nodesFailed: true,
    hasActivePlan: true,
    hasVerifiedIdentity: true,
    onClose: vi.fn(),
    onDone: vi.fn(),
    onNeedRealname: vi.fn(),
  };
  const { rerender } = render(<CreateTunnelDialog open {...props} />, { wrapper: TestRoot });
  const foot = () => document.querySelector('.mx-dlg-foot-start')?.textContent;
  const create = () => screen.getByRole('button', { name: '创建' }) as HTMLButtonElement;
  expect([foot(), create().disabled]).toEqual(['正在加载节点…', true]);
  await screen.findByRole('button', { name: /杭州 2/ });
  expect([foot(), create().disabled, document.querySelector('.tn-node-failed')]).toEqual(['自动分配最优节点', false, null]);

  routes['/user/node/able'] = refused('繁忙');
  rerender(<CreateTunnelDialog open={false} {...props} />);
  rerender(<CreateTunnelDialog open {...props} />);
  await vi.waitFor(() => expect(document.querySelector('.tn-node-failed')?.textContent).toBe('节点信息加载失败重试'));
  fireEvent.click(screen.getByRole('button', { name: /杭州 2/ }));
  expect([foot()?.startsWith('已选'), create().disabled]).toEqual([true, false]);
  expect(requests(ipc, '/user/node/able')).toHaveLength(2);
});
