import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { api_handler, ok, refused, requests, type Routes } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { find_toast, render_screen } from '../../test/screen';
import * as route from './route';

let ipc: FakeIpc;
let routes: Routes;

beforeEach(() => {
  routes = { '/user/tunnel/list': ok([]), '/user/userInfo': refused('服务繁忙') };
  ipc = install_fake_ipc('console', { api_request: api_handler(routes) });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

const create = () => fireEvent.click(screen.getByRole('button', { name: /新建隧道/ }));
const reads = () => requests(ipc, '/user/userInfo').length;

test('facts that "新建隧道" read for one load of the list do not decide the gates after the next load', async () => {
  const { router } = await render_screen(route, '创建你的第一条隧道');
  // The loader could not read the account: the button reads it, and the plan gate opens.
  routes['/user/userInfo'] = ok({ personal_info: { auth_status: 1 } });
  create();
  await screen.findByText('请先购买订阅套餐');
  fireEvent.click(screen.getByRole('button', { name: '稍后处理' }));

  // The list loads again, still without the account; the button reads it again and says it failed.
  routes['/user/userInfo'] = refused('服务繁忙');
  await act(() => router.revalidate());
  const before = reads();
  create();
  await find_toast('账号信息加载失败，请稍后重试');
  expect(reads()).toBe(before + 1);
});
