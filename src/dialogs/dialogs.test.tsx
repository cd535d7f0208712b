import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { TestRoot } from '../test/TestRoot';
import { ConfirmDialog, ConfirmSheet } from './ConfirmDialog';
import { try_every_close } from '../test/dialog';
import { DialogActions, DialogFrame } from './DialogFrame';
import { CoreFaultDialog, PlanGateDialog, RealNameGateDialog } from './GateDialog';

afterEach(cleanup);

const frame = () => document.querySelector<HTMLElement>('.mx-dlg');
const width = () => document.querySelector<HTMLElement>('.ant-modal')?.style.width;

describe('DialogFrame', () => {
  function Opener({ hideClose = false }: { hideClose?: boolean }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          打开
        </button>
        <DialogFrame
          open={open}
          title="迁移节点"
          subtitle="迁移后隧道将在新节点上重建"
          hideClose={hideClose}
          onClose={() => setOpen(false)}
          footerStart={<span>请选择目标节点</span>}
          footer={<button type="button">确认迁移</button>}
        >
          <input aria-label="搜索" />
        </DialogFrame>
      </>
    );
  }

  test('own header, body and footer; close button and backdrop close it; each opening starts fresh', async () => {
    render(<Opener />, { wrapper: TestRoot });
    fireEvent.click(screen.getByText('打开'));
    expect(frame()?.querySelector('.mx-dlg-title')?.textContent).toBe('迁移节点');
    expect(frame()?.querySelector('.mx-dlg-sub')?.textContent).toBe('迁移后隧道将在新节点上重建');
    expect(frame()?.querySelector('.mx-dlg-foot')?.textContent).toBe('请选择目标节点确认迁移');
    expect(document.querySelector('.ant-modal-header, .ant-modal-footer, .ant-modal-close')).toBeNull();
    expect(document.querySelector('.mx-dlg-mask')).not.toBeNull();
    expect(width()).toBe('440px');
    fireEvent.change(screen.getByLabelText('搜索'), { target: { value: '上海' } });

    fireEvent.click(screen.getByTitle('关闭'));
    await waitFor(() => expect(screen.queryByLabelText('搜索')).toBeNull());
    fireEvent.click(screen.getByText('打开'));
    expect((screen.getByLabelText('搜索') as HTMLInputElement).value).toBe('');

    const backdrop = document.querySelector('.ant-modal-wrap')!;
    fireEvent.mouseDown(backdrop);
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    await waitFor(() => expect(screen.queryByLabelText('搜索')).toBeNull());
  });

  test('Enter submits from a text field only: not while an input method composes, in a text area, a select or search box, or while busy', async () => {
    const onSubmit = vi.fn();
    const frame_of = (busy: boolean) => (
      <DialogFrame open title="添加域名" busy={busy} onClose={() => {}} onSubmit={onSubmit}>
        <input aria-label="备注" />
        <input aria-label="域名" data-autofocus="" />
        <input type="number" aria-label="端口" />
        <textarea aria-label="记录值" />
        <input role="combobox" aria-label="顶级域名" />
        <input role="searchbox" aria-label="搜索" />
        <button type="button">浏览</button>
      </DialogFrame>
    );
    const { rerender } = render(frame_of(false), { wrapper: TestRoot });
    // The marked field takes the focus as it opens.
    await waitFor(() => expect(document.activeElement).toBe(screen.getByLabelText('域名')));
    const cases: [string, object, number][] = [
      ['域名', {}, 1],
      ['端口', {}, 1],
      ['域名', { isComposing: true }, 0],
      ['域名', { keyCode: 229 }, 0],
      ['记录值', {}, 0],
      ['顶级域名', {}, 0],
      ['搜索', {}, 0],
      ['浏览', {}, 0],
    ];
    for (const [label, init, calls] of cases) {
      onSubmit.mockClear();
      const target = label === '浏览' ? screen.getByText('浏览') : screen.getByLabelText(label);
      fireEvent.keyDown(target, { key: 'Enter', ...init });
      expect(onSubmit, `${label} ${JSON.stringify(init)}`).toHaveBeenCalledTimes(calls);
    }
    onSubmit.mockClear();
    rerender(frame_of(true));
    fireEvent.keyDown(screen.getByLabelText('域名'), { key: 'Enter' });
    expect(onSubmit).not.toHaveBeenCalled();
  });

  test('while busy none of the close button, "取消", Escape and the backdrop closes it; afterwards each does', () => {
    const onClose = vi.fn();
    const frame_of = (busy: boolean) => (
      <DialogFrame
        open
        title="新增端口"
        busy={busy}
        onClose={onClose}
        footer={<DialogActions onCancel={onClose} confirmText="确定" onConfirm={() => {}} busy={busy} />}
      >
        <input aria-label="本地端口" />
      </DialogFrame>
    );
    const { rerender } = render(frame_of(true), { wrapper: TestRoot });
    expect((screen.getByTitle('关闭') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: '取消' }) as HTMLButtonElement).disabled).toBe(true);
    try_every_close();
    expect(onClose).not.toHaveBeenCalled();
    rerender(frame_of(false));
    try_every_close();
    expect(onClose).toHaveBeenCalledTimes(4);
  });

  test('the close button can be hidden', () => {
    render(<Opener hideClose />, { wrapper: TestRoot });
    fireEvent.click(screen.getByText('打开'));
    expect(screen.queryByTitle('关闭')).toBeNull();
  });
});

describe('ConfirmDialog', () => {
  function deferred() {
    let settle!: (fail?: boolean) => void;
    const promise = new Promise<void>((ok, no) => (settle = (fail) => (fail ? no(new Error('down')) : ok())));
    return { promise, settle };
  }

  test.each([
    ['succeeds', false],
    ['fails', true],
  ])('runs once while busy, cancel disabled, closes when the action %s', async (_, fail) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const work = deferred();
    const action = vi.fn(() => work.promise);
    const onClose = vi.fn();
    render(
      <ConfirmDialog
        open
        title="清空隧道运行日志"
        body="将删除全部隧道的运行日志（不影响隧道与配置）。确定继续？"
        confirmText="清空"
        danger
        onConfirm={action}
        onClose={onClose}
      />,
      { wrapper: TestRoot },
    );
    expect(width()).toBe('400px');
    const confirm = screen.getByRole('button', { name: '清空' });
    expect(confirm.className).toContain('ant-btn-dangerous');
    act(() => {
      confirm.click();
      confirm.click();
    });
    fireEvent.click(confirm);
    expect(action).toHaveBeenCalledTimes(1);
    const cancel = screen.getByRole('button', { name: '取消' }) as HTMLButtonElement;
    expect(cancel.disabled).toBe(true);
    fireEvent.click(screen.getByTitle('关闭'));
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => work.settle(fail));
    expect(onClose).toHaveBeenCalledTimes(1);
    vi.restoreAllMocks();
  });

  test('an action that ends after its dialog was closed and opened again leaves the new opening alone', async () => {
    const first = deferred();
    const action = vi.fn(() => first.promise);
    const onClose = vi.fn();
    const props = { title: '修复隧道', body: '…', confirmText: '修复', onConfirm: action, onClose };
    const { rerender } = render(<ConfirmSheet open {...props} />, { wrapper: TestRoot });
    fireEvent.click(screen.getByRole('button', { name: '修复' }));
    rerender(<ConfirmSheet open={false} {...props} />);
    rerender(<ConfirmSheet open {...props} />);
    await act(async () => first.settle());
    expect(onClose).not.toHaveBeenCalled();
    // The new opening is not busy: its confirm runs.
    action.mockImplementation(() => Promise.resolve());
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '修复' })));
    expect(action).toHaveBeenCalledTimes(2);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('ConfirmSheet is the 384-pixel form; cancel only closes', () => {
    const action = vi.fn();
    const onClose = vi.fn();
    render(
      <ConfirmSheet
        open
        title="修复隧道"
        body="修复可同步隧道最新状态，多用于异常关机导致状态显示不正确。"
        confirmText="修复"
        onConfirm={action}
        onClose={onClose}
      />,
      { wrapper: TestRoot },
    );
    expect(width()).toBe('384px');
    fireEvent.click(screen.getByRole('button', { name: '取消' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(action).not.toHaveBeenCalled();
  });
});

describe('GateDialog fillings', () => {
  test.each([
    [
      'plan',
      PlanGateDialog,
      '请先购买订阅套餐',
      '当前账号暂无可用订阅，完成套餐购买后即可创建并管理隧道。',
      ['商店', '订阅套餐'],
      'store',
      '前往商店购买',
      '稍后处理',
    ],
    [
      'real name',
      RealNameGateDialog,
      '请先完成实名认证',
      '依据国内监管要求，创建隧道前需完成实名认证。认证通过后即可正常创建与使用隧道。',
      ['设置', '账号与安全', '实名认证'],
      'settings',
      '前往认证',
      '稍后处理',
    ],
  ] as const)('%s gate: texts, path with the current step, buttons', (_, Gate, title, desc, path, icon, primary, secondary) => {
    const onClose = vi.fn();
    const onProceed = vi.fn();
    render(<Gate open onClose={onClose} onProceed={onProceed} />, { wrapper: TestRoot });
    expect(width()).toBe('420px');
    expect(screen.getByText(title)).toBeTruthy();
    expect(screen.getByText(desc)).toBeTruthy();
    const steps = [...document.querySelectorAll('.mx-gate-path > span')];
    expect(steps.map((s) => s.textContent)).toEqual(path);
    expect(steps.map((s) => s.getAttribute('aria-current'))).toEqual(path.map((__, i) => (i === path.length - 1 ? 'step' : null)));
    expect(document.querySelector('.mx-gate-path > svg')?.getAttribute('data-icon')).toBe(icon);
    expect(document.querySelectorAll('.mx-gate-path .mx-gate-sep')).toHaveLength(path.length - 1);
    fireEvent.click(screen.getByRole('button', { name: primary }));
    fireEvent.click(screen.getByRole('button', { name: secondary }));
    expect([onProceed.mock.calls.length, onClose.mock.calls.length]).toEqual([1, 1]);
    expect(document.querySelector('.ant-modal-header, .ant-modal-footer, .ant-modal-close')).toBeNull();
  });

  test('core fault: dizzy face, no path, retry and dismiss; Escape closes', () => {
    const onClose = vi.fn();
    const onRetry = vi.fn();
    render(<CoreFaultDialog open onClose={onClose} onRetry={onRetry} />, { wrapper: TestRoot });
    expect(screen.getByText('核心组件无法运行')).toBeTruthy();
    expect(screen.getByText(/^运行所需的 frpc 组件未能启动/)).toBeTruthy();
    expect(document.querySelector('.mx-gate-path')).toBeNull();
    expect(document.querySelectorAll('.mx-gate-face')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: '重试启动' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: '我知道了' }));
    fireEvent.keyDown(document.querySelector('.ant-modal')!, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
