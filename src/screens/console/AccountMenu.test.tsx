import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { install_drag_regions } from '../../lib/drag';
import { to_account_summary } from '../../lib/view_models';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { AccountMenu } from './AccountMenu';

let ipc: FakeIpc;
let stop_drag: () => void;

beforeEach(() => {
  ipc = install_fake_ipc('console');
  stop_drag = install_drag_regions();
});
afterEach(() => {
  stop_drag();
  cleanup();
  remove_fake_ipc();
});

const drags = () => ipc.calls.filter((c) => c.cmd === 'plugin:window|start_dragging').length;

test('presses inside the open menu never move the window; the sidebar around it does', async () => {
  const summary = to_account_summary({ personal_info: { phone_number: '138****8000', auth_status: 1 } });
  const onSettings = vi.fn();
  render(
    <aside data-murvex-drag-region="" data-testid="sidebar">
      <div data-testid="blank" />
      <AccountMenu summary={summary} onDetails={vi.fn()} onRealname={vi.fn()} onSettings={onSettings} onLogout={vi.fn()} />
    </aside>,
  );
  fireEvent.click(screen.getByRole('button', { name: '账号' }));
  const menu = screen.getByRole('menu');
  const presses = [
    menu.querySelector('.mx-acct-menu-id')!,
    menu.querySelector('.mx-acct-menu-id .mx-acct-phone')!,
    menu.querySelector('hr')!,
    screen.getByText('已认证'),
    menu,
  ];
  for (const el of presses) fireEvent.mouseDown(el, { button: 0 });
  await act(async () => {});
  expect(drags()).toBe(0);
  expect(screen.getByRole('menu')).toBe(menu);

  // The verified row does nothing; an action closes the menu first.
  fireEvent.click(screen.getByText('已认证'));
  expect(screen.getByRole('menu')).toBe(menu);
  fireEvent.click(screen.getByRole('menuitem', { name: '设置' }));
  expect(screen.queryByRole('menu')).toBeNull();
  expect(onSettings).toHaveBeenCalledTimes(1);

  fireEvent.mouseDown(screen.getByTestId('blank'), { button: 0 });
  await act(async () => {});
  expect(drags()).toBe(1);
});
