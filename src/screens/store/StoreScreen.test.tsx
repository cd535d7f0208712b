import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { api_handler, ok, refused, requests, type HostReply, type Routes } from '../../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { find_toast, held_reply, render_screen } from '../../test/screen';
import * as route from './route';
import { pack, plan } from './test_catalogue';

const DAY = 86_400_000;
const CATALOGUE = [
  plan(2, 'Corvo 标准版', 2, 'Corvo', 30, 25),
  plan(1, 'Nimbo 入门版', 1, 'Nimbo', 6),
  pack(11, 2048, 120, 0, ['超值']),
  pack(9, 100, 10),
  pack(10, 300, 24, 0, ['热卖']),
];
const account = (plan_name: string, expire_date: number) => ({
  personal_info: { phone_number: '138****8000' },
  plan_info: { plan_name, expire_date },
});

let ipc: FakeIpc;
let routes: Routes;

beforeEach(() => {
  routes = {
    'GET /user/planget': ok(CATALOGUE),
    'GET /user/userInfo': ok(account('Corvo 标准版', Date.now() + 40 * DAY - 60_000)),
  };
  ipc = install_fake_ipc('console', { api_request: api_handler(routes) });
});
afterEach(() => {
  cleanup();
  remove_fake_ipc();
  vi.restoreAllMocks();
});

const mount = () => render_screen(route, '商店');

const current = () => screen.getByTestId('store-current').textContent;
const pills = () => [...document.querySelectorAll('.mx-store-tier')].map((p) => [p.textContent, p.getAttribute('aria-pressed')]);
const cards = () => [...document.querySelectorAll('[data-plan-id], [data-pack-id]')].map((c) => c.textContent);
const toast = find_toast;
const loads = () => requests(ipc, '/user/planget').length;

describe('catalogue', () => {
  test('current plan, tier pills from level 1, plans of the chosen tier, packs in order with the best one', async () => {
    await mount();
    expect(current()).toBe('当前订阅 Corvo 标准版 · 剩余 40 天');
    expect(pills()).toEqual([
      ['Nimbo', 'true'],
      ['Corvo', 'false'],
    ]);
    expect(cards()).toEqual(['Nimbo 入门版¥6/月流量100 GB限速20 Mbps隧道8 条端口10 个/隧道订阅']);
    fireEvent.click(screen.getByRole('button', { name: 'Corvo' }));
    expect(pills().map((p) => p[1])).toEqual(['false', 'true']);
    // The current plan: outlined, and its button is the disabled "当前方案".
    const card = document.querySelector('[data-plan-id="2"]')!;
    expect(card.className).toContain('current');
    expect(card.querySelector('.mx-plan-price')?.textContent).toBe('¥25/月¥30');
    expect(card.querySelector('s')?.textContent).toBe('¥30');
    expect((within(card as HTMLElement).getByRole('button', { name: '当前方案' }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(screen.getByRole('tab', { name: '流量包' }));
    expect(pills()).toEqual([]);
    expect(cards()).toEqual([
      '流量加油包100 GB约 ¥0.10 / GB叠加到当前套餐 · 不过期¥10购买',
      '热卖流量加油包300 GB约 ¥0.08 / GB叠加到当前套餐 · 不过期¥24购买',
      '超值流量加油包2 TB约 ¥0.06 / GB叠加到当前套餐 · 不过期¥120购买',
    ]);
    expect([...document.querySelectorAll('[data-pack-id].best')].map((c) => c.getAttribute('data-pack-id'))).toEqual(['11']);
  });

  test('plans that arrive after a failed first load, or without the tier picked before, show the first tier', async () => {
    routes['GET /user/planget'] = () => ({ status: 200, body: '<html>502</html>' });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { router } = await render_screen(route, '页面加载失败');
    expect([pills(), cards()]).toEqual([[], []]);

    routes['GET /user/planget'] = ok(CATALOGUE);
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await screen.findByText('商店');
    expect(pills()).toEqual([
      ['Nimbo', 'true'],
      ['Corvo', 'false'],
    ]);
    expect(cards()).toHaveLength(1);

    fireEvent.click(screen.getByRole('button', { name: 'Corvo' }));
    routes['GET /user/planget'] = ok([plan(1, 'Nimbo 入门版', 1, 'Nimbo', 6), plan(3, 'Zenit 专业版', 3, 'Zenit', 58)]);
    await act(() => router.revalidate());
    expect(pills()).toEqual([
      ['Nimbo', 'true'],
      ['Zenit', 'false'],
    ]);
    expect(cards()).toHaveLength(1);

    // A tier still offered stays picked.
    fireEvent.click(screen.getByRole('button', { name: 'Zenit' }));
    await act(() => router.revalidate());
    expect(pills().map((p) => p[1])).toEqual(['false', 'true']);
  });

  test('a failed catalogue shows the screen error; an account that cannot be read claims no plan', async () => {
    routes['GET /user/planget'] = () => ({ status: 200, body: '<html>502</html>' });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await render_screen(route, '页面加载失败');
    expect(screen.queryByTestId('store-current')).toBeNull();
    cleanup();

    routes['GET /user/planget'] = ok(CATALOGUE);
    routes['GET /user/userInfo'] = refused('服务繁忙');
    await mount();
    expect(current()).toBe('当前订阅 —');
    expect(pills()).toHaveLength(2);
    expect(document.querySelectorAll('.mx-plan-card.current')).toHaveLength(0);
  });
});

describe('redeem', () => {
  const input = () => screen.getByPlaceholderText('输入兑换码') as HTMLInputElement;
  const activate = () => screen.getByRole('button', { name: '激活' });
  const confirmation = () => document.querySelector<HTMLElement>('.mx-dlg');
  const lookups = () => requests(ipc, '/user/financial/giftCard', 'GET').map((r) => new URL(r.args.url).searchParams.get('card_number'));
  const redeems = () => requests(ipc, '/user/financial/giftCard', 'POST').map((r) => JSON.parse(r.args.body).card_number);
  const grants: Record<string, string> = { 'GIFT-2026': '流量包 10G', 'PLAN-CORVO-30': '<b>Corvo</b> 30 天' };

  beforeEach(() => {
    routes['GET /user/financial/giftCard'] = (a) => {
      const code = new URL(a!.url).searchParams.get('card_number')!;
      return (code in grants ? ok({ card_type_name: grants[code] }) : refused('兑换码无效或已过期'))();
    };
    routes['POST /user/financial/giftCard'] = ok(null);
  });

  test('an empty code only warns; a code is looked up trimmed, once per click', async () => {
    await mount();
    fireEvent.change(input(), { target: { value: '   ' } });
    fireEvent.click(activate());
    await toast('请输入兑换码');
    expect(lookups()).toEqual([]);

    const gate = held_reply();
    routes['GET /user/financial/giftCard'] = gate.reply;
    fireEvent.change(input(), { target: { value: '  GIFT-2026 ' } });
    act(() => {
      activate().click();
      activate().click();
    });
    expect(input().disabled).toBe(true);
    await act(async () => gate.release(ok({ card_type_name: '流量包 10G' })() as HostReply));
    expect(lookups()).toEqual(['GIFT-2026']);
    expect(input().disabled).toBe(false);
    expect(confirmation()?.textContent).toContain('您确认要兑换「流量包 10G」吗？');
  });

  test('confirming redeems the code that was looked up, not what the input holds by then', async () => {
    await mount();
    fireEvent.change(input(), { target: { value: ' GIFT-2026 ' } });
    fireEvent.keyDown(input(), { key: 'Enter', keyCode: 13 });
    await waitFor(() => expect(confirmation()).not.toBeNull());
    expect(confirmation()!.querySelector('.mx-dlg-title')?.textContent).toBe('确认兑换');
    fireEvent.change(input(), { target: { value: 'SOMETHING-ELSE' } });

    const gate = held_reply();
    routes['POST /user/financial/giftCard'] = gate.reply;
    const ok_button = within(confirmation()!).getByRole('button', { name: '确认兑换' });
    fireEvent.click(ok_button);
    await waitFor(() => expect(ok_button.className).toContain('ant-btn-loading'));
    await act(async () => gate.release(ok(null)() as HostReply));
    await toast('兑换成功，权益已到账');
    expect(redeems()).toEqual(['GIFT-2026']);
    expect(input().value).toBe('');
    await waitFor(() => expect(confirmation()).toBeNull());
    await waitFor(() => expect(loads()).toBe(2));
  });

  test('cancel sends nothing; markup in what a code grants is shown as text', async () => {
    await mount();
    fireEvent.change(input(), { target: { value: 'PLAN-CORVO-30' } });
    fireEvent.click(activate());
    await waitFor(() => expect(confirmation()?.textContent).toContain('「<b>Corvo</b> 30 天」'));
    expect(confirmation()!.querySelector('.mx-dlg-body b')).toBeNull();
    fireEvent.click(within(confirmation()!).getByRole('button', { name: '取消' }));
    await waitFor(() => expect(confirmation()).toBeNull());
    expect(redeems()).toEqual([]);
    expect(input().value).toBe('PLAN-CORVO-30');
  });

  test('while the confirmation is open, 激活 looks up again; a redemption ending later leaves the newer confirmation open', async () => {
    await mount();
    fireEvent.change(input(), { target: { value: 'GIFT-2026' } });
    fireEvent.click(activate());
    await waitFor(() => expect(confirmation()?.textContent).toContain('「流量包 10G」'));
    const gate = held_reply();
    routes['POST /user/financial/giftCard'] = gate.reply;
    fireEvent.click(within(confirmation()!).getByRole('button', { name: '确认兑换' }));

    fireEvent.change(input(), { target: { value: 'PLAN-CORVO-30' } });
    fireEvent.click(activate());
    await waitFor(() => expect(confirmation()?.textContent).toContain('「<b>Corvo</b> 30 天」'));
    await act(async () => gate.release(ok(null)() as HostReply));
    await toast('兑换成功，权益已到账');
    expect(confirmation()?.textContent).toContain('「<b>Corvo</b> 30 天」');

    routes['POST /user/financial/giftCard'] = ok(null);
    fireEvent.click(within(confirmation()!).getByRole('button', { name: '确认兑换' }));
    await waitFor(() => expect(confirmation()).toBeNull());
    expect([lookups(), redeems()]).toEqual([
      ['GIFT-2026', 'PLAN-CORVO-30'],
      ['GIFT-2026', 'PLAN-CORVO-30'],
    ]);
  });

  test.each([
    ['a refused look-up shows the service message', 'NOPE', undefined, '兑换码无效或已过期'],
    ['a refused look-up without message: 兑换码无效', 'NOPE', refused(''), '兑换码无效'],
    ['a look-up without reply', 'GIFT-2026', () => Promise.reject('请求失败：offline'), '网络异常，请稍后重试'],
  ])('%s; the code stays for another try', async (_, code, lookup, text) => {
    if (lookup) routes['GET /user/financial/giftCard'] = lookup;
    await mount();
    fireEvent.change(input(), { target: { value: code } });
    fireEvent.click(activate());
    await toast(text);
    expect(confirmation()).toBeNull();
    expect(input().value).toBe(code);
    expect(redeems()).toEqual([]);
  });

  test.each([
    ['the service message', refused('兑换码已被使用'), '兑换码已被使用'],
    ['兑换失败 without message', refused(''), '兑换失败'],
    ['a network message without reply', () => Promise.reject('请求失败：offline'), '网络异常，请稍后重试'],
  ])('a failed redemption shows %s, closes the confirmation and keeps the code', async (_, reply, text) => {
    routes['POST /user/financial/giftCard'] = reply;
    await mount();
    fireEvent.change(input(), { target: { value: 'GIFT-2026' } });
    fireEvent.click(activate());
    await waitFor(() => expect(confirmation()).not.toBeNull());
    fireEvent.click(within(confirmation()!).getByRole('button', { name: '确认兑换' }));
    await toast(text);
    await waitFor(() => expect(confirmation()).toBeNull());
    expect(input().value).toBe('GIFT-2026');
    expect(loads()).toBe(1);
  });

  test('a look-up answer after the screen is gone opens nothing', async () => {
    const gate = held_reply();
    routes['GET /user/financial/giftCard'] = gate.reply;
    const { view } = await mount();
    fireEvent.change(input(), { target: { value: 'GIFT-2026' } });
    fireEvent.click(activate());
    view.unmount();
    await act(async () => gate.release(ok({ card_type_name: '流量包 10G' })() as HostReply));
    expect(confirmation()).toBeNull();
    expect(document.querySelector('.ant-message-notice')).toBeNull();
  });
});
