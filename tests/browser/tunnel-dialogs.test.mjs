// The dialogs that change an existing tunnel (port mappings, migration, rename, deletion) in Chromium
// against the development service, opened one at a time by a test page built of the page's sources
// (tunnel-dialogs/). Screenshots tunnel-dialog-<dialog>-<scenario>-<theme>.png in test-artifacts/.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { ARTIFACTS, browser_fixture, dialog_settled, open_windows, serve_test_page, violations } from './harness.mjs';

const fx = browser_fixture();
let dialogs;

before(async () => {
  dialogs = await serve_test_page('tunnel-dialogs');
});
after(() => dialogs?.close());
beforeEach(() => fx.service.reset());

/** The test page in a fresh context with the mocked host; closed when the test ends. */
async function open_page(t, { theme = 'light', handlers = {} } = {}) {
  const context = await fx.browser.open_context();
  t.after(() => context.close());
  await context.addInitScript((mode) => localStorage.setItem('mx-theme', mode), theme);
  const host = await open_windows(context, { pageUrl: dialogs.url, service: fx.service, labels: ['console'], handlers });
  const page = host.pages.get('console');
  await page.locator('[data-ready]').waitFor({ state: 'attached' });
  return { host, page };
}

/** Opens a dialog and waits until the kit's opening animation has ended. */
async function show(page, name, props) {
  await page.evaluate(([n, p]) => window.__open(n, p), [name, props]);
  await dialog_settled(page);
}

const toast = (page, text) => page.locator('.ant-message-notice', { hasText: text });
const events = (page) => page.evaluate(() => window.__events);
const dialog = (page) => page.locator('.mx-dlg');

/** The API calls the page sent for one path: method and parsed body. */
function sent(host, pathname) {
  return host
    .calls_of('api_request')
    .filter((c) => new URL(c.args.url).pathname === pathname)
    .map((c) => ({ method: c.args.method, query: new URL(c.args.url).search, body: c.args.body ? JSON.parse(c.args.body) : null }));
}

/** Waits until `pred()` holds (for host calls the page makes without waiting for them). */
async function until(pred, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  while (!pred()) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function tunnel_record(id) {
  const reply = await fx.service.request(`https://api.murvex.localhost/user/tunnel/detail?tunnel_id=${encodeURIComponent(id)}`);
  return JSON.parse(reply.body).data;
}

async function choose_domain(page, label) {
  await page.locator('.tn-map-card.open .tn-domain-select').click();
  await page.locator('.ant-select-item-option', { hasText: label }).click();
}

const protocol_tab = (page, name) => page.locator('.tn-map-card.open .tn-fields > .seg-slide').getByRole('tab', { name, exact: true });

describe('port mappings', () => {
  test('adding: the first failing card opens; removing a card opens the first; one request per click', async (t) => {
    const { host, page } = await open_page(t);
    await show(page, 'add', { tunnelId: 'tn-dev' });
    assert.equal(await dialog(page).locator('.mx-dlg-title').textContent(), '新增端口');
    assert.equal(await dialog(page).locator('.mx-dlg-foot-start').textContent(), '共 1 条待添加');
    assert.ok(await page.getByTitle('删除端口').isDisabled());
    await page.getByLabel('本地端口').fill('8080');
    await page.getByLabel('远程端口').fill('99999');

    await page.getByRole('button', { name: '添加端口' }).click();
    await page.getByLabel('本地端口').fill('9000');
    await page.getByRole('button', { name: '添加端口' }).click();
    await protocol_tab(page, 'HTTP').click();
    await page.getByLabel('本地端口').fill('80');
    assert.equal(await dialog(page).locator('.mx-dlg-foot-start').textContent(), '共 3 条待添加');

    // The second card open: the check opens the first card that fails.
    const cards = page.locator('.tn-map-card');
    await cards.nth(1).locator('.tn-map-sum').click();
    await page.getByRole('button', { name: '确定添加' }).click();
    await page.getByText('端口需在 1-65535').waitFor();
    assert.equal(await cards.nth(0).getAttribute('class'), 'tn-map-card open has-error');
    await page.getByLabel('远程端口').fill('');
    await page.getByRole('button', { name: '确定添加' }).click();
    await page.getByText('请填写子域名').waitFor();
    assert.match(await cards.nth(2).getAttribute('class'), /open/);
    await page.getByText('请选择顶级域名').waitFor();
    assert.deepEqual(sent(host, '/user/tunnel/port/add'), []);
    assert.equal(await toast(page, '').count(), 0);

    await page.getByLabel('子域名').fill('blog');
    await choose_domain(page, 'example.test（主域名）');
    await page.getByLabel('备注').fill('博客');
    assert.equal(await cards.nth(2).locator('.tn-map-sum').textContent(), 'HTTP127.0.0.1:80·博客−');

    // Removing the second card opens the first; the third keeps its values.
    await cards.nth(1).getByTitle('删除端口').click();
    assert.equal(await cards.count(), 2);
    assert.match(await cards.nth(0).getAttribute('class'), /open/);
    assert.equal(await cards.nth(1).locator('.tn-map-addr').textContent(), '127.0.0.1:80');

    await page.getByRole('button', { name: '确定添加' }).dblclick();
    await toast(page, '端口已添加').waitFor();
    assert.deepEqual(await events(page), ['done', 'close']);
    const requests = sent(host, '/user/tunnel/port/add');
    assert.equal(requests.length, 1);
    assert.deepEqual(requests[0].body, {
      tunnel_id: 'tn-dev',
      port_relation: [
        { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 8080 },
        { protocol: 'http', local_ip: '127.0.0.1', local_port: 80, sub_domain: 'blog', domain_id: 1, remark: '博客' },
      ],
    });
    const maps = (await tunnel_record('tn-dev')).proxy_info;
    assert.deepEqual(
      maps.slice(-2).map((m) => [m.protocol, m.local_port, m.domain ?? m.remote_port]),
      [
        ['tcp', 8080, 30000],
        ['http', 80, 'blog.example.test'],
      ],
    );
    assert.deepEqual(await violations(page), []);
  });

  test('adding over HTTPS: certificate paths by the file dialog, masked password, the service refuses', async (t) => {
    const { host, page } = await open_page(t, { handlers: { 'plugin:dialog|open': () => '/home/me/certs/site.crt' } });
    await fx.service.control('api', { answers: { 'POST /user/tunnel/port/add': { code: 40000, msg: '域名 a.example.test 已被使用' } } });
    await show(page, 'add', { tunnelId: 'tn-dev' });
    await protocol_tab(page, 'HTTPS').click();
    await page.getByText('本地服务用 HTTP / HTTPS').waitFor();
    await page.getByLabel('本地端口').fill('8443');
    await page.getByLabel('子域名').fill('a');
    await choose_domain(page, 'example.test（主域名）');
    await page.getByLabel('访问用户名').fill('admin');
    await page.getByLabel('访问密码').fill('s3cret');
    assert.equal(await page.getByLabel('访问密码').getAttribute('type'), 'password');
    await page.locator('.tn-path').first().getByRole('button', { name: '浏览' }).click();
    await page.waitForFunction(() => document.querySelector('[aria-label="证书路径 crt"]')?.value === '/home/me/certs/site.crt');
    const [open] = host.calls_of('plugin:dialog|open');
    assert.deepEqual(open.args.options, {
      multiple: false,
      directory: false,
      filters: [
        { name: '证书 / 密钥', extensions: ['crt', 'pem', 'cer', 'key'] },
        { name: '全部文件', extensions: ['*'] },
      ],
    });
    await page.getByRole('button', { name: '确定添加' }).click();
    await page.getByText('请输入密钥路径').waitFor();
    await page.getByLabel('密钥路径 key').fill('/home/me/certs/site.key');
    await page.getByRole('button', { name: '确定添加' }).click();
    await toast(page, '域名 a.example.test 已被使用').waitFor();
    assert.deepEqual(sent(host, '/user/tunnel/port/add')[0].body.port_relation, [
      {
        protocol: 'https',
        local_ip: '127.0.0.1',
        local_port: 8443,
        sub_domain: 'a',
        domain_id: 1,
        http_user: 'admin',
        http_pass: 's3cret',
        crt_path: '/home/me/certs/site.crt',
        key_path: '/home/me/certs/site.key',
      },
    ]);
    assert.deepEqual(await events(page), []);
    assert.equal(await page.getByLabel('子域名').inputValue(), 'a');
  });

  test('editing: filled from the mapping, checked on trimmed texts, optional values left out', async (t) => {
    const { host, page } = await open_page(t);
    await show(page, 'edit', {
      tunnelId: 'tn-dev',
      edit: { id: 301, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 3000, remote_port: 30080, remark: 'Web 开发' },
    });
    assert.equal(await dialog(page).locator('.mx-dlg-title').textContent(), '修改端口');
    assert.equal(await page.getByLabel('远程端口').inputValue(), '30080');
    assert.equal(await page.getByLabel('备注').inputValue(), 'Web 开发');
    assert.ok(await page.getByRole('tab', { name: 'TCP' }).isDisabled());
    // Port fields take digits only: typed letters, dots and signs are refused.
    await page.getByLabel('本地端口').fill('');
    await page.getByLabel('本地端口').pressSequentially('g8a0.-5');
    assert.equal(await page.getByLabel('本地端口').inputValue(), '805');
    // Inserted text with a dot is refused as a whole; the field keeps what it held.
    await page.getByLabel('本地端口').fill('8080.5');
    assert.equal(await page.getByLabel('本地端口').inputValue(), '805');
    await page.getByLabel('本地端口').fill('0');
    await page.getByLabel('本地 IP').fill('10.0.0.256');
    await page.getByRole('button', { name: '确定', exact: true }).click();
    await page.getByText('端口需为 1-65535 的整数').waitFor();
    await page.getByText('IP 格式不正确，如 127.0.0.1').waitFor();
    await page.getByLabel('本地端口').fill('3001');
    assert.equal(await page.getByText('端口需为 1-65535 的整数').count(), 0);
    await page.getByLabel('本地 IP').fill(' 10.0.0.7 ');
    await page.getByLabel('远程端口').fill('');
    await page.getByLabel('备注').fill('');
    await page.getByRole('button', { name: '确定', exact: true }).click();
    await toast(page, '端口已修改').waitFor();
    assert.deepEqual(sent(host, '/user/tunnel/port/patch'), [
      { method: 'PATCH', query: '', body: { id: 301, local_ip: '10.0.0.7', local_port: 3001 } },
    ]);
    assert.deepEqual(await events(page), ['done', 'close']);
  });

  test('editing an HTTPS mapping shows its domain and never sends a remote port', async (t) => {
    const { host, page } = await open_page(t);
    await show(page, 'edit', {
      tunnelId: 'tn-dev',
      edit: { id: 302, protocol: 'https', local_ip: '127.0.0.1', local_port: 8443, remark: 'API', domain: 'api.example.test' },
    });
    await page.getByText('公网域名').waitFor();
    await page.getByText('api.example.test').waitFor();
    assert.equal(await page.getByLabel('远程端口').count(), 0);
    await page.getByLabel('备注').fill(' 接口 ');
    await page.getByRole('button', { name: '确定', exact: true }).click();
    await toast(page, '端口已修改').waitFor();
    assert.deepEqual(sent(host, '/user/tunnel/port/patch')[0].body, { id: 302, local_ip: '127.0.0.1', local_port: 8443, remark: '接口' });
    assert.equal((await tunnel_record('tn-dev')).proxy_info.find((m) => m.id === 302).remark, '接口');
  });

  test('deleting a mapping asks first; a refusal brings the edit footer back', async (t) => {
    const { host, page } = await open_page(t);
    await show(page, 'edit', { tunnelId: 'tn-dev', edit: { id: 303, protocol: 'tcp', local_ip: '127.0.0.1', local_port: 5432 } });
    assert.equal(await page.getByLabel('远程端口').inputValue(), '');
    assert.equal(await page.getByLabel('备注').inputValue(), '');
    await page.getByRole('button', { name: '删除映射' }).click();
    await page.getByText('删除该映射后不可恢复').waitFor();
    await page.getByRole('button', { name: '取消' }).click();
    await page.getByRole('button', { name: '删除映射' }).waitFor();
    assert.deepEqual(sent(host, '/user/tunnel/port/del'), []);

    await fx.service.control('api', { answers: { 'DELETE /user/tunnel/port/del': { code: 40000, msg: '' } } });
    await page.getByRole('button', { name: '删除映射' }).click();
    await page.getByRole('button', { name: '确认删除' }).click();
    await toast(page, '删除失败').waitFor();
    await page.getByRole('button', { name: '删除映射' }).waitFor();

    await fx.service.control('api', { answers: { 'DELETE /user/tunnel/port/del': null } });
    await page.getByRole('button', { name: '删除映射' }).click();
    await page.getByRole('button', { name: '确认删除' }).click();
    await toast(page, '端口已删除').waitFor();
    assert.deepEqual(
      sent(host, '/user/tunnel/port/del').map((r) => r.body),
      [{ id: 303 }, { id: 303 }],
    );
    assert.equal(
      (await tunnel_record('tn-dev')).proxy_info.some((m) => m.id === 303),
      false,
    );
    assert.deepEqual(await events(page), ['done', 'close']);
  });
});

describe('cards and fields', () => {
  test('a node without UDP: UDP disabled with its reason; "−" from the keyboard; the top edge stays; dark port spinners', async (t) => {
    const { page } = await open_page(t, { theme: 'dark' });
    await show(page, 'add', { tunnelId: 'tn-dev', node: '杭州 2' });
    const box = () => page.locator('.ant-modal').boundingBox();
    const opened = await box();
    const udp = protocol_tab(page, 'UDP');
    await page.waitForFunction(
      () => document.querySelector('.tn-map-card.open [data-seg-value="udp"]')?.getAttribute('aria-disabled') === 'true',
    );
    await udp.hover();
    await page.locator('.ant-tooltip', { hasText: '该节点不支持 UDP' }).waitFor();
    await udp.click({ force: true });
    assert.equal(await protocol_tab(page, 'TCP').getAttribute('aria-selected'), 'true');
    assert.equal(await page.getByLabel('本地端口').evaluate((e) => getComputedStyle(e).colorScheme), 'dark');

    // A failed check adds messages under the fields: the dialog grows downwards only.
    // Once open it is held where it was centred: no move then either.
    await page.waitForFunction(() => !document.querySelector('.ant-modal-centered'));
    const before = await box();
    assert.equal(before.y, opened.y);
    await page.getByRole('button', { name: '确定添加' }).click();
    await page.getByText('请填本地端口').waitFor();
    const after = await box();
    assert.equal(after.y, before.y);
    assert.ok(after.height > before.height, `${after.height} > ${before.height}`);

    // Enter and Space on "−" remove its card; on the summary line they fold and open it.
    const cards = page.locator('.tn-map-card');
    for (const key of ['Enter', ' ']) {
      await page.getByRole('button', { name: '添加端口' }).click();
      assert.equal(await cards.count(), 2);
      await cards.nth(1).getByTitle('删除端口').focus();
      await page.keyboard.press(key);
      assert.equal(await cards.count(), 1);
    }
    await cards.nth(0).locator('.tn-map-sum').focus();
    await page.keyboard.press('Enter');
    assert.doesNotMatch(await cards.nth(0).getAttribute('class'), /open/);
    await page.keyboard.press(' ');
    assert.match(await cards.nth(0).getAttribute('class'), /open/);
  });

  test("the error border follows the messages; a protocol switch drops the hidden fields' messages", async (t) => {
    const { page } = await open_page(t);
    await show(page, 'add', { tunnelId: 'tn-dev' });
    const card = page.locator('.tn-map-card').first();
    await protocol_tab(page, 'HTTPS').click();
    await page.getByRole('button', { name: '确定添加' }).click();
    await page.getByText('请输入证书路径').waitFor();
    const messages = () => card.locator('.tn-field-error').allTextContents();
    assert.deepEqual(await messages(), ['请填本地端口', '请填写子域名', '请选择顶级域名', '请输入证书路径', '请输入密钥路径']);
    await protocol_tab(page, 'TCP').click();
    assert.deepEqual(await messages(), ['请填本地端口']);
    await protocol_tab(page, 'HTTPS').click();
    assert.deepEqual(await messages(), ['请填本地端口']);
    assert.match(await card.getAttribute('class'), /has-error/);
    await page.getByLabel('本地端口').fill('8443');
    assert.deepEqual(await messages(), []);
    assert.doesNotMatch(await card.getAttribute('class'), /has-error/);
  });
});

describe('tunnel', () => {
  test('migration: neither the current node nor an offline one can be chosen', async (t) => {
    const { host, page } = await open_page(t);
    await show(page, 'migrate', { tunnelId: 'tn-web', current: '上海 1' });
    const row = (name) => page.getByRole('radio', { name });
    await row('上海 1').waitFor();
    assert.equal(await dialog(page).locator('.mx-dlg-foot-start').textContent(), '请选择目标节点');
    assert.ok(await page.getByRole('button', { name: '确认迁移' }).isDisabled());
    assert.match(await row('上海 1').textContent(), /当前$/);
    await row('上海 1').click({ force: true });
    await row('广州 1').click({ force: true });
    assert.equal(await page.locator('.tn-node.on').count(), 0);
    assert.match(await row('广州 1').textContent(), /离线$/);
    assert.deepEqual(await page.locator('.tn-node-area').allTextContents(), ['华东2 个', '华南2 个', '西南1 个', '香港1 个', '海外1 个']);
    await page.getByLabel('搜索节点').fill('bgp');
    assert.deepEqual(await page.locator('.tn-node-area').allTextContents(), ['华东1 个', '华南1 个']);
    await row('深圳 1').click();
    assert.equal(await dialog(page).locator('.mx-dlg-foot-start').textContent(), '迁移到 深圳 1');
    await page.getByLabel('搜索节点').fill('无此节点');
    await page.getByText('无匹配节点').waitFor();
    await page.getByRole('button', { name: '确认迁移' }).click();
    await toast(page, '已迁移节点').waitFor();
    assert.deepEqual(sent(host, '/user/tunnel/trans')[0].body, { tun_id: 'tn-web', node_id: 13 });
    assert.equal((await tunnel_record('tn-web')).node_info.name, '深圳 1');
    assert.deepEqual(await events(page), ['done', 'close']);
  });

  test('migration: a refused move and an account without nodes', async (t) => {
    const { page } = await open_page(t);
    await fx.service.control('api', { answers: { 'POST /user/tunnel/trans': { code: 40000, msg: '目标节点不支持 UDP' } } });
    await show(page, 'migrate', { tunnelId: 'tn/slash', current: '香港 1' });
    await page.getByRole('radio', { name: '杭州 2' }).click();
    await page.getByRole('button', { name: '确认迁移' }).click();
    await toast(page, '目标节点不支持 UDP').waitFor();
    assert.deepEqual(await events(page), []);
    await page.getByTitle('关闭').click();
    await fx.service.control('api', { set: { nodes: [] } });
    await show(page, 'migrate', { tunnelId: 'tn/slash', current: '香港 1' });
    await page.getByText('暂无可用节点').waitFor();
    assert.equal(await page.locator('.tn-node').count(), 0);
  });

  test('migration: nodes an opening could not reload are shown under its failure, with "重试"; none while it loads', async (t) => {
    const { host, page } = await open_page(t);
    const migrate = () => show(page, 'migrate', { tunnelId: 'tn/slash', current: '香港 1' });
    const failure = page.locator('.tn-migrate-list .tn-node-failed', { hasText: '节点信息加载失败' });
    await migrate();
    await page.getByRole('radio', { name: '上海 1' }).waitFor();
    assert.equal(await failure.count(), 0);
    await page.getByTitle('关闭').click();

    await fx.service.control('api', { answers: { 'GET /user/node/able': { status: 500, delayMs: 2500 } } });
    await migrate();
    // While this opening's load runs, the earlier opening's nodes are not offered as its own.
    assert.deepEqual([await page.locator('.tn-migrate-list .ant-spin').count(), await page.locator('.tn-node').count()], [1, 0]);
    await failure.waitFor();
    assert.deepEqual(await page.locator('.tn-node-area').allTextContents(), ['华东2 个', '华南2 个', '西南1 个', '香港1 个', '海外1 个']);
    await page.screenshot({ path: path.join(ARTIFACTS, 'tunnel-dialog-migrate-kept-light.png') });

    // A kept node can be chosen; "重试" once the service answers takes the mark away and keeps the choice.
    await page.getByRole('radio', { name: '上海 1' }).click();
    await fx.service.control('api', { answers: { 'GET /user/node/able': null } });
    await failure.getByRole('button', { name: '重试' }).click();
    await failure.waitFor({ state: 'detached' });
    await page.getByRole('radio', { name: '上海 1', checked: true }).waitFor();
    assert.equal(await dialog(page).locator('.mx-dlg-foot-start').textContent(), '迁移到 上海 1');
    await page.getByRole('button', { name: '确认迁移' }).click();
    await toast(page, '已迁移节点').waitFor();
    assert.deepEqual(sent(host, '/user/tunnel/trans')[0].body, { tun_id: 'tn/slash', node_id: 11 });
  });

  test('rename: the name is checked and sent trimmed', async (t) => {
    const { host, page } = await open_page(t);
    await show(page, 'rename', { tunnelId: 'tn-web', current: '家里 NAS' });
    const field = page.getByLabel('隧道名称');
    assert.equal(await field.inputValue(), '家里 NAS');
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === '隧道名称');
    await page.getByText('公网地址与端口映射不受影响，仅修改显示名称。最多 12 字。').waitFor();
    await field.fill('   ');
    await page.getByRole('button', { name: '确定' }).click();
    await page.getByText('请填写名称').waitFor();
    assert.equal(await page.getByText('公网地址与端口映射不受影响').count(), 0);
    await field.fill('一二三四五六七八九十一二三');
    await page.getByRole('button', { name: '确定' }).click();
    await page.getByText('最多 12 字', { exact: true }).waitFor();
    await fx.service.control('api', { answers: { 'PATCH /user/tunnel': { body: '<html>bad gateway</html>' } } });
    await field.fill('  一二三四五六七八九十一二  ');
    await page.getByRole('button', { name: '确定' }).click();
    await toast(page, '重命名失败').waitFor();
    await fx.service.control('api', { answers: { 'PATCH /user/tunnel': null } });
    // Enter in the single field submits.
    await field.press('Enter');
    await toast(page, '已重命名').waitFor();
    assert.deepEqual(
      sent(host, '/user/tunnel').map((r) => r.body),
      [
        { tun_id: 'tn-web', tun_name: '一二三四五六七八九十一二' },
        { tun_id: 'tn-web', tun_name: '一二三四五六七八九十一二' },
      ],
    );
    assert.equal((await tunnel_record('tn-web')).name, '一二三四五六七八九十一二');
  });

  test('deletion: deleted at the service, then stopped here and off autostart', async (t) => {
    const { host, page } = await open_page(t);
    host.autostart = ['tn-dev'];
    await show(page, 'delete', { tunnelId: 'tn-dev', name: '开发机', maps: 3 });
    assert.equal(await dialog(page).locator('.mx-dlg-title').textContent(), '删除隧道“开发机”？');
    assert.equal(await dialog(page).locator('.mx-dlg-text').textContent(), '隧道及其 3 条端口映射将被一并删除，此操作无法恢复。');
    await page.getByRole('button', { name: '删除' }).click();
    await toast(page, '隧道已删除').waitFor();
    assert.deepEqual(await events(page), ['done']);
    assert.equal(sent(host, '/user/tunnel/del')[0].query, '?tid=tn-dev');
    assert.equal(await tunnel_record('tn-dev'), null);
    await until(() => host.calls_of('frpc_stop').length && host.calls_of('frpc_set_autostart').length);
    assert.deepEqual(
      host.calls_of('frpc_stop').map((c) => c.args),
      [{ tunnelId: 'tn-dev' }],
    );
    assert.deepEqual(
      host.calls_of('frpc_set_autostart').map((c) => c.args),
      [{ tunnelId: 'tn-dev', on: false }],
    );
  });

  test('deletion of a tunnel the service does not know shows its message and stays open', async (t) => {
    const { host, page } = await open_page(t);
    await show(page, 'delete', { tunnelId: 'tn gone', name: '<b>旧</b>', maps: 0 });
    assert.equal(await dialog(page).locator('.mx-dlg-title').textContent(), '删除隧道“<b>旧</b>”？');
    await page.getByRole('button', { name: '删除' }).click();
    await toast(page, '隧道不存在').waitFor();
    assert.equal(sent(host, '/user/tunnel/del')[0].query, '?tid=tn+gone');
    assert.deepEqual(host.calls_of('frpc_stop'), []);
    assert.deepEqual(await events(page), []);
  });
});

describe('screenshots', () => {
  const SHOTS = {
    default: {
      add: { tunnelId: 'tn-dev' },
      edit: {
        tunnelId: 'tn-dev',
        edit: { id: 302, protocol: 'https', local_ip: '127.0.0.1', local_port: 8443, remark: 'API', domain: 'api.example.test' },
      },
      migrate: { tunnelId: 'tn-web', current: '上海 1' },
      rename: { tunnelId: 'tn-web', current: '家里 NAS' },
      delete: { tunnelId: 'tn-web', name: '家里 NAS', maps: 2 },
    },
    long: {
      add: { tunnelId: 'tn-long-1' },
      edit: {
        tunnelId: 'tn-long-1',
        edit: {
          id: 7001,
          protocol: 'tcp',
          local_ip: '192.168.100.200',
          local_port: 65535,
          remote_port: 64999,
          remark: '客厅电视机顶盒的远程管理端口备用',
        },
      },
      migrate: { tunnelId: 'tn-long-2', current: '广州联通 CN2 GIA 精品线路节点二号' },
      rename: { tunnelId: 'tn-long-1', current: '家庭影音服务器远程访问线' },
      delete: { tunnelId: 'tn-long-1', name: '家庭影音服务器远程访问线', maps: 3 },
    },
  };

  for (const theme of ['light', 'dark']) {
    test(`every dialog, default and long texts, ${theme}`, async (t) => {
      const { page } = await open_page(t, { theme });
      for (const [scenario, shots] of Object.entries(SHOTS)) {
        await fx.service.control('api', { scenario });
        for (const [name, props] of Object.entries(shots)) {
          await show(page, name, props);
          if (name === 'add') {
            // Three cards, the last an HTTPS one with every field, after a failed check.
            await page.getByLabel('本地端口').fill('8080');
            await page.getByLabel('备注').fill(scenario === 'long' ? '客厅电视机顶盒的远程管理端口备用' : 'Web');
            await page.getByRole('button', { name: '添加端口' }).click();
            await protocol_tab(page, 'UDP').click();
            await page.getByLabel('本地端口').fill('53');
            await page.getByRole('button', { name: '添加端口' }).click();
            await protocol_tab(page, 'HTTPS').click();
            await page.getByRole('button', { name: '确定添加' }).click();
            await page.getByText('请填写子域名').waitFor();
          }
          if (name === 'migrate') await page.locator('.tn-node-area').first().waitFor();
          if (name === 'rename' && scenario === 'long') {
            await page.getByLabel('隧道名称').fill('超出十二个字的隧道名称会有提示');
            await page.getByRole('button', { name: '确定' }).click();
            await page.getByText('最多 12 字', { exact: true }).waitFor();
          }
          await page.screenshot({ path: path.join(ARTIFACTS, `tunnel-dialog-${name}-${scenario}-${theme}.png`) });
          await page.getByTitle('关闭').click();
          await page.locator('[data-open="false"]').waitFor({ state: 'attached' });
        }
      }
      assert.deepEqual(await violations(page), []);
    });
  }
});
