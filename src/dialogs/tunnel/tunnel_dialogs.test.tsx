import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { try_every_close } from '../../test/dialog';
import { TestRoot } from '../../test/TestRoot';
import { DeleteTunnelDialog, MigrateNodeDialog, PortMappingDialog, RenameTunnelDialog, type MappingToEdit } from '.';

const DOMAINS = [{ id: 1, domain: 'example.test', note: '主域名', type: 1 }];
const AREAS = [{ area: '华东', node_detail: [{ nodeID: 11, name: '上海 1', status: 1, online_count: 3, tun_max: 10 }] }];

/** Replies the test settles itself, one per api_request, in order. */
function held_replies(ipc: FakeIpc) {
  const pending: { path: string; body: unknown; answer: (code: number, data?: unknown, msg?: string) => Promise<void> }[] = [];
  ipc.handlers.api_request = (a: { url: string; body: string | null }) =>
    new Promise((resolve) => {
      pending.push({
        path: new URL(a.url).pathname,
        body: a.body ? JSON.parse(a.body) : null,
        answer: async (code, data = null, msg = '') => {
          await act(async () => resolve({ status: 200, body: JSON.stringify({ code, msg, data }) }));
        },
      });
    });
  return pending;
}

let ipc: FakeIpc;
let replies: ReturnType<typeof held_replies>;
beforeEach(() => {
  ipc = install_fake_ipc('console');
  replies = held_replies(ipc);
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

const toasts = () => [...document.querySelectorAll('.ant-message-notice')].map((n) => n.textContent);
const click = (name: string) => fireEvent.click(screen.getByRole('button', { name }));
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

const TCP: MappingToEdit = { id: 7, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 12022, remark: 'SSH' };

describe('a request in flight: one per double press, the dialog cannot be closed, the answer takes effect', () => {
  const cases = [
    [
      'add mappings',
      (p: Callbacks) => <PortMappingDialog open tunnelId="t" {...p} />,
      '确定添加',
      () => type('本地端口', '80'),
      '端口已添加',
    ],
    ['edit a mapping', (p: Callbacks) => <PortMappingDialog open tunnelId="t" edit={TCP} {...p} />, '确定', () => {}, '端口已修改'],
    [
      'delete a mapping',
      (p: Callbacks) => <PortMappingDialog open tunnelId="t" edit={TCP} {...p} />,
      '确认删除',
      () => click('删除映射'),
      '端口已删除',
    ],
    ['rename', (p: Callbacks) => <RenameTunnelDialog open tunnelId="t" current="家" {...p} />, '确定', () => {}, '已重命名'],
    [
      'delete the tunnel',
      (p: Callbacks) => <DeleteTunnelDialog open tunnelId="t" name="家" maps={1} {...p} />,
      '删除',
      () => {},
      '隧道已删除',
    ],
  ] as const;

  test.each(cases)('%s', async (name, dialog, button, fill, success) => {
    const p = { onClose: vi.fn(), onDone: vi.fn() };
    render(dialog(p), { wrapper: TestRoot });
    await act(async () => {});
    replies.length = 0;
    fill();
    const press = screen.getByRole('button', { name: button });
    act(() => {
      press.click();
      press.click();
    });
    expect(replies.length).toBe(1);
    try_every_close();
    expect(p.onClose).not.toHaveBeenCalled();
    await replies[0].answer(10000);
    expect(toasts()).toEqual([success]);
    expect(p.onDone).toHaveBeenCalledTimes(1);
    // The deletion's screen leaves for the list, which closes the dialog with it.
    expect(p.onClose).toHaveBeenCalledTimes(name === 'delete the tunnel' ? 0 : 1);
    expect(ipc.calls.filter((c) => c.cmd.startsWith('frpc_')).map((c) => c.cmd)).toEqual(
      name === 'delete the tunnel' ? ['frpc_stop', 'frpc_set_autostart'] : [],
    );
  });

  test("when the opener's screen has gone, only a deleted tunnel's local stop and autostart removal still run", async () => {
    const p = { onClose: vi.fn(), onDone: vi.fn() };
    const shown = [
      render(<RenameTunnelDialog open tunnelId="t" current="家" {...p} />, { wrapper: TestRoot }),
      render(<DeleteTunnelDialog open tunnelId="t" name="家" maps={1} {...p} />, { wrapper: TestRoot }),
    ];
    await act(async () => {});
    replies.length = 0;
    for (const button of screen.getAllByRole('button', { name: /^(确定|删除)$/ })) fireEvent.click(button);
    expect(replies.map((r) => r.path)).toEqual(['/user/tunnel', '/user/tunnel/del']);
    for (const s of shown) s.unmount();
    for (const r of replies) await r.answer(10000);
    expect([p.onDone.mock.calls.length, p.onClose.mock.calls.length, toasts()]).toEqual([0, 0, []]);
    expect(ipc.calls.filter((c) => c.cmd.startsWith('frpc_')).map((c) => c.args)).toEqual([
      { tunnelId: 't' },
      { tunnelId: 't', on: false },
    ]);
  });
});

interface Callbacks {
  onClose: () => void;
  onDone: () => void;
}

describe('PortMappingDialog, edit', () => {
  test('refilled when another mapping is given while open, not when the same one is given again', () => {
    const p = { onClose: vi.fn(), onDone: vi.fn() };
    const { rerender } = render(<PortMappingDialog open tunnelId="t" edit={TCP} {...p} />, { wrapper: TestRoot });
    type('本地端口', '0');
    click('确定');
    expect(screen.getByText('端口需为 1-65535 的整数')).toBeTruthy();
    rerender(<PortMappingDialog open tunnelId="t" edit={{ ...TCP }} {...p} />);
    expect((screen.getByLabelText('本地端口') as HTMLInputElement).value).toBe('0');
    expect(screen.queryByText('端口需为 1-65535 的整数')).toBeTruthy();
    rerender(<PortMappingDialog open tunnelId="t" edit={{ ...TCP, local_port: 2222, remote_port: undefined }} {...p} />);
    expect((screen.getByLabelText('本地端口') as HTMLInputElement).value).toBe('2222');
    expect((screen.getByLabelText('远程端口') as HTMLInputElement).value).toBe('');
    expect(screen.queryByText('端口需为 1-65535 的整数')).toBeNull();
  });

  test('each opening clears the delete confirmation', () => {
    const p = { onClose: vi.fn(), onDone: vi.fn() };
    const { rerender } = render(<PortMappingDialog open tunnelId="t" edit={TCP} {...p} />, { wrapper: TestRoot });
    click('删除映射');
    expect(screen.getByText('删除该映射后不可恢复')).toBeTruthy();
    rerender(<PortMappingDialog open={false} tunnelId="t" edit={TCP} {...p} />);
    rerender(<PortMappingDialog open tunnelId="t" edit={TCP} {...p} />);
    expect(screen.queryByText('删除该映射后不可恢复')).toBeNull();
    expect(screen.getByRole('button', { name: '删除映射' })).toBeTruthy();
  });
});

describe('RenameTunnelDialog', () => {
  test('takes the current name when it opens, not while it stays open', () => {
    const p = { onClose: vi.fn(), onDone: vi.fn() };
    const { rerender } = render(<RenameTunnelDialog open tunnelId="t" current="旧名" {...p} />, { wrapper: TestRoot });
    type('隧道名称', '新名');
    rerender(<RenameTunnelDialog open tunnelId="t" current="别的名" {...p} />);
    expect((screen.getByLabelText('隧道名称') as HTMLInputElement).value).toBe('新名');
    rerender(<RenameTunnelDialog open={false} tunnelId="t" current="别的名" {...p} />);
    rerender(<RenameTunnelDialog open tunnelId="t" current="别的名" {...p} />);
    expect((screen.getByLabelText('隧道名称') as HTMLInputElement).value).toBe('别的名');
  });
});

describe('lists loaded while open', () => {
  test('the domain list: loaded on each opening, a failure keeps the earlier list, a late reply is ignored', async () => {
    const p = { onClose: vi.fn(), onDone: vi.fn() };
    const dialog = (open: boolean) => <PortMappingDialog open={open} tunnelId="t" {...p} />;
    const { rerender } = render(dialog(true), { wrapper: TestRoot });
    fireEvent.click(screen.getByRole('tab', { name: 'HTTP' }));
    expect(document.querySelector('.tn-domain-select')?.textContent).toBe('加载中…');
    await replies[0].answer(10000, DOMAINS);
    expect(document.querySelector('.tn-domain-select')?.textContent).toBe('选择顶级域名');

    rerender(dialog(false));
    rerender(dialog(true));
    expect(replies.map((r) => r.path)).toEqual(['/user/domain/list', '/user/domain/list']);
    await replies[1].answer(40000, null, '失败');
    fireEvent.click(screen.getByRole('tab', { name: 'HTTP' }));
    expect(document.querySelector('.tn-domain-select')?.textContent).toBe('选择顶级域名');

    rerender(dialog(false));
    rerender(dialog(true));
    rerender(dialog(false));
    await replies[2].answer(10000, []);
    rerender(dialog(true));
    fireEvent.click(screen.getByRole('tab', { name: 'HTTP' }));
    await replies[3].answer(40000);
    expect(document.querySelector('.tn-domain-select')?.textContent).toBe('选择顶级域名');
  });

  test('the node list of the migration shows a spinner while loading, then the nodes', async () => {
    const p = { onClose: vi.fn(), onDone: vi.fn() };
    render(<MigrateNodeDialog open tunnelId="t" current="" {...p} />, { wrapper: TestRoot });
    expect(document.querySelector('.tn-migrate-list .ant-spin')).not.toBeNull();
    expect(replies.map((r) => r.path)).toEqual(['/user/node/able']);
    await replies[0].answer(10000, AREAS);
    expect(screen.getByRole('radio', { name: /上海 1/ })).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: /上海 1/ }));
    fireEvent.click(screen.getByRole('button', { name: '确认迁移' }));
    expect(replies[1].body).toEqual({ tun_id: 't', node_id: 11 });
  });
});
