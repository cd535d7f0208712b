import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { LoginScreen, sso_error_message } from './LoginScreen';

let ipc: FakeIpc;
let answer: (v: null) => void;

beforeEach(() => {
  window.matchMedia = ((q: string) => ({ matches: false, media: q, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} })) as never;
  ipc = install_fake_ipc('login', { sso_begin: () => new Promise((r) => (answer = r)) });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

test.each([
  ['banned', '该账号已被封禁，请联系客服'],
  ['conflict', '账号绑定冲突，请联系客服'],
  ['rate_limited', '操作过于频繁，请稍后再试'],
  ['state_mismatch', '登录校验失败，请重新登录'],
  ['timeout', '登录超时，请重试'],
  ['failed', '登录失败，请重试'],
  ['toString', '登录失败，请重试'],
  [undefined, '登录失败，请重试'],
])('sso_error_message(%s)', (code, text) => {
  expect(sso_error_message(code)).toBe(text);
});

test('unmounting while sso_begin runs cancels at once and registers no listener', async () => {
  const { unmount } = render(<LoginScreen />);
  fireEvent.click(screen.getByRole('button', { name: /授权登录/ }));
  expect(screen.getByText('正在打开浏览器…')).toBeTruthy();
  unmount();
  expect(ipc.calls.map((c) => c.cmd)).toEqual(['sso_begin', 'sso_cancel']);
  await act(async () => answer(null));
  expect(ipc.listenerCount('sso-error')).toBe(0);
});

test('the back button removes the listener before cancelling', async () => {
  render(<LoginScreen />);
  fireEvent.click(screen.getByRole('button', { name: /授权登录/ }));
  await act(async () => answer(null));
  expect(screen.getByText('请在浏览器中完成登录')).toBeTruthy();
  expect(ipc.listenerCount('sso-error')).toBe(1);
  fireEvent.click(screen.getByRole('button', { name: '返回' }));
  expect(ipc.listenerCount('sso-error')).toBe(0);
  expect(ipc.calls.at(-1)?.cmd).toBe('sso_cancel');
  expect(screen.getByText('欢迎回来')).toBeTruthy();
});

test('two clicks in one frame begin one sign-in', async () => {
  render(<LoginScreen />);
  const go = screen.getByRole('button', { name: /授权登录/ });
  act(() => {
    go.click();
    go.click();
  });
  expect(ipc.calls.filter((c) => c.cmd === 'sso_begin')).toHaveLength(1);
  await act(async () => answer(null));
  expect(screen.getByText('请在浏览器中完成登录')).toBeTruthy();
});

test('a listener whose registration completes after "back" is removed at once', async () => {
  render(<LoginScreen />);
  fireEvent.click(screen.getByRole('button', { name: /授权登录/ }));
  const release = ipc.holdListens();
  await act(async () => answer(null));
  fireEvent.click(screen.getByRole('button', { name: '返回' }));
  await act(async () => release());
  expect(ipc.listenerCount('sso-error')).toBe(0);

  // A new attempt registers its own listener, which an "sso-error" then ends.
  fireEvent.click(screen.getByRole('button', { name: /授权登录/ }));
  await act(async () => answer(null));
  expect(ipc.listenerCount('sso-error')).toBe(1);
  act(() => ipc.emit('sso-error', { code: 'timeout' }));
  expect(ipc.listenerCount('sso-error')).toBe(0);
  expect(screen.getByText('欢迎回来')).toBeTruthy();
});
