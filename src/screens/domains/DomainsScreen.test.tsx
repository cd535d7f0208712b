import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { api_handler, ok, refused, requests, type HostReply, type Routes } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { try_every_close } from '../../test/dialog';
import { find_toast, held_reply, render_screen } from '../../test/screen';
import * as route from './route';

const DOMAINS = [
  { id: 1, domain: 'example.test', note: '主域名', type: 1, created_time: new Date(2026, 0, 2, 3, 4).getTime() },
  { id: 2, domain: 'murvex-free.test', type: 2, created_time: 0 },
  { id: 3, domain: '例子.中国', note: '<b>中文</b>', type: 1 },
];

let ipc: FakeIpc;
let routes: Routes;

beforeEach(() => {
  routes = { 'GET /user/domain/list': ok(DOMAINS) };
  ipc = install_fake_ipc('console', { api_request: api_handler(routes) });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  vi.restoreAllMocks();
});

const mount = () => render_screen(route, '域名管理');

const rows = () => [...document.querySelectorAll('tbody tr')].map((r) => [...r.querySelectorAll('td')].map((td) => td.textContent));
const count = () => screen.getByTestId('domains-count').textContent;
const lists = () => requests(ipc, '/user/domain/list').length;
const dialog = () => document.querySelector<HTMLElement>('.mx-dlg')!;
const toast = find_toast;
const body = (r: { args: { body: string } }) => JSON.parse(r.args.body);

describe('list', () => {
  test('rows in the service order with their action, search by domain and note, footer counts', async () => {
    await mount();
    expect(screen.getByText('共 3 个域名')).toBeTruthy();
    expect(rows()).toEqual([
      ['example.test', '主域名', '2026-01-02 03:04', '删除'],
      ['murvex-free.test', '—', '—', '验证 DNS'],
      ['例子.中国', '<b>中文</b>', '—', '删除'],
    ]);
    expect(document.querySelector('tbody b')).toBeNull();
    expect(count()).toBe('共 3 条');

    const search = screen.getByPlaceholderText('搜索根域名 / 备注…');
    fireEvent.change(search, { target: { value: '中文' } });
    expect(rows().map((r) => r[0])).toEqual(['例子.中国']);
    expect(count()).toBe('显示 1 / 3 条');
    fireEvent.change(search, { target: { value: 'nothing' } });
    expect(rows()).toEqual([]);
    expect(screen.queryByTestId('domains-empty')).toBeNull();
    expect(count()).toBe('显示 0 / 3 条');
  });

  test('an empty account shows the empty state', async () => {
    routes['GET /user/domain/list'] = ok([]);
    await mount();
    expect(screen.getByText('还没有域名 · 添加后在这里统一管理')).toBeTruthy();
    expect(screen.getByTestId('domains-empty').textContent).toContain('添加你的第一个域名');
    expect(count()).toBe('共 0 条');
    fireEvent.click(within(screen.getByTestId('domains-empty')).getByRole('button', { name: /添加域名/ }));
    expect(dialog().textContent).toContain('已 ICP 备案根域名');
  });

  test.each([
    ['a refused list', refused('服务繁忙')],
    ['a list that is not a list', ok({ domains: DOMAINS })],
    ['no reply', () => Promise.reject('请求失败：offline')],
  ])('%s shows the screen error, never the empty state', async (_, reply) => {
    routes['GET /user/domain/list'] = reply as never;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await render_screen(route, '页面加载失败');
    expect(screen.queryByTestId('domains-empty')).toBeNull();
    routes['GET /user/domain/list'] = ok(DOMAINS);
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    expect(await screen.findByText('共 3 个域名', {}, { timeout: 10_000 })).toBeTruthy();
  });

  test('刷新 loads the list again once per click and says so', async () => {
    await mount();
    const gate = held_reply();
    routes['GET /user/domain/list'] = async () => (await gate.reply(), ok([...DOMAINS, { id: 4, domain: 'new.test', type: 1 }])());
    const refresh = screen.getByRole('button', { name: /刷新/ });
    act(() => {
      refresh.click();
      refresh.click();
    });
    await act(async () => gate.release({ status: 200, body: '' }));
    await toast('已刷新');
    expect(lists()).toBe(2);
    expect(rows()).toHaveLength(4);

    // A refresh that fails says so and keeps the rows shown.
    routes['GET /user/domain/list'] = refused('服务繁忙');
    fireEvent.click(refresh);
    await toast('刷新失败，请稍后重试');
    expect(rows()).toHaveLength(4);
    expect(screen.queryByText('页面加载失败')).toBeNull();
  });
});

describe('add', () => {
  const open = async () => {
    await mount();
    fireEvent.click(screen.getByRole('button', { name: /添加域名/ }));
    return {
      url: screen.getByPlaceholderText('如 example.com') as HTMLInputElement,
      note: screen.getByPlaceholderText('便于识别，最多 8 字') as HTMLInputElement,
      submit: within(dialog()).getByRole('button', { name: '确定' }),
    };
  };
  const errors = () => [...dialog().querySelectorAll('.tn-field-error')].map((e) => e.textContent);

  test('field errors until the fields pass; trimmed values posted once with the long time-out', async () => {
    const f = await open();
    await waitFor(() => expect(document.activeElement).toBe(f.url));
    fireEvent.click(f.submit);
    await waitFor(() => expect(errors()).toEqual(['请输入根域名']));
    fireEvent.change(f.url, { target: { value: 'example.c0m' } });
    fireEvent.change(f.note, { target: { value: '九个字的备注九个字' } });
    fireEvent.click(f.submit);
    await waitFor(() => expect(errors()).toEqual(['请输入有效的根域名，如 example.com', '备注最多 8 个字符']));
    fireEvent.change(f.url, { target: { value: '  例子.中国 ' } });
    await waitFor(() => expect(errors()).toEqual(['备注最多 8 个字符']));
    fireEvent.change(f.note, { target: { value: ' 八个字的备注八个 ' } });
    expect(requests(ipc, '/user/domain/add')).toHaveLength(0);

    const gate = held_reply();
    routes['POST /user/domain/add'] = gate.reply;
    act(() => {
      f.submit.click();
      f.submit.click();
    });
    await act(async () => gate.release(ok(null)() as HostReply));
    const posts = requests(ipc, '/user/domain/add');
    expect(posts).toHaveLength(1);
    expect(body(posts[0])).toEqual({ url: '例子.中国', note: '八个字的备注八个' });
    expect(posts[0].args.timeoutMs).toBe(30_000);
    await toast('域名已添加');
    await waitFor(() => expect(document.querySelector('.mx-dlg')).toBeNull());
    await waitFor(() => expect(lists()).toBe(2));
  });

  test.each([
    ['the service message', refused('该域名未完成 ICP 备案'), '该域名未完成 ICP 备案'],
    ['the fallback for a refusal without message', refused(''), '添加失败'],
    ['the fallback without a reply', () => Promise.reject('请求超时'), '添加失败'],
  ])('a failure shows %s and keeps the dialog with its input; an empty note is not sent', async (_, reply, text) => {
    const f = await open();
    routes['POST /user/domain/add'] = reply;
    fireEvent.change(f.url, { target: { value: 'example.com' } });
    fireEvent.click(f.submit);
    await toast(text);
    expect(body(requests(ipc, '/user/domain/add')[0])).toEqual({ url: 'example.com' });
    expect(f.url.value).toBe('example.com');
    expect(lists()).toBe(1);
  });

  test('while the filing check runs the dialog cannot be closed; its answer shows and the list reloads; the next opening starts empty', async () => {
    const f = await open();
    const gate = held_reply();
    routes['POST /user/domain/add'] = gate.reply;
    fireEvent.change(f.url, { target: { value: 'example.com' } });
    fireEvent.click(f.submit);
    try_every_close();
    await act(async () => {});
    expect(document.querySelector('.mx-dlg')).not.toBeNull();
    await act(async () => gate.release(ok(null)() as HostReply));
    await toast('域名已添加');
    await waitFor(() => expect(document.querySelector('.mx-dlg')).toBeNull());
    await waitFor(() => expect(lists()).toBe(2));
    fireEvent.click(screen.getByRole('button', { name: /添加域名/ }));
    expect((screen.getByPlaceholderText('如 example.com') as HTMLInputElement).value).toBe('');
    expect(within(dialog()).getByRole('button', { name: '确定' }).className).not.toContain('ant-btn-loading');
  });
});

describe('verify and delete', () => {
  test('verify: both fields checked, then the TXT record for the domain id is posted', async () => {
    await mount();
    fireEvent.click(screen.getByRole('button', { name: '验证 DNS' }));
    expect(dialog().textContent).toContain('为根域名 murvex-free.test 添加 TXT 验证记录');
    const submit = within(dialog()).getByRole('button', { name: '确定' });
    fireEvent.click(submit);
    const errors = () => [...dialog().querySelectorAll('.tn-field-error')].map((e) => e.textContent);
    await waitFor(() => expect(errors()).toEqual(['请输入主机记录', '请输入记录值']));
    fireEvent.change(screen.getByPlaceholderText('如 _murvex'), { target: { value: ' _acme-challenge.www ' } });
    fireEvent.change(screen.getByPlaceholderText('请输入 TXT 记录值'), { target: { value: ' token-123 ' } });
    await waitFor(() => expect(errors()).toEqual([]));

    routes['POST /user/domain/verify'] = () => Promise.reject('请求失败：offline');
    fireEvent.click(submit);
    await toast('提交失败');
    routes['POST /user/domain/verify'] = ok(null);
    fireEvent.click(submit);
    await toast('验证记录已添加');
    const posts = requests(ipc, '/user/domain/verify');
    expect(posts.map(body)).toEqual([
      { type: 'TXT', domain: 2, record: '_acme-challenge.www', value: 'token-123' },
      { type: 'TXT', domain: 2, record: '_acme-challenge.www', value: 'token-123' },
    ]);
    await waitFor(() => expect(document.querySelector('.mx-dlg')).toBeNull());
    await waitFor(() => expect(lists()).toBe(2));
  });

  test('delete: the domain id in the query, the service message on refusal, the dialog closes on success', async () => {
    await mount();
    fireEvent.click(screen.getAllByRole('button', { name: '删除' })[1]);
    expect(dialog().querySelector('.mx-dlg-title')?.textContent).toBe('删除域名“例子.中国”？');
    routes['DELETE /user/domain'] = refused('该域名正被端口映射使用，请先删除相关映射');
    const confirm = within(dialog()).getByRole('button', { name: '删除' });
    fireEvent.click(confirm);
    await toast('该域名正被端口映射使用，请先删除相关映射');
    expect(document.querySelector('.mx-dlg')).not.toBeNull();
    routes['DELETE /user/domain'] = ok(null);
    fireEvent.click(confirm);
    await toast('域名已删除');
    expect(requests(ipc, '/user/domain', 'DELETE').map((r) => new URL(r.args.url).search)).toEqual(['?domainId=3', '?domainId=3']);
    await waitFor(() => expect(document.querySelector('.mx-dlg')).toBeNull());
    await waitFor(() => expect(lists()).toBe(2));
  });
});
