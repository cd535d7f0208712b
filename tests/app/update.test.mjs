// Whole-app update of the development build: the fake update server on port 18443 offers a newer
// signed bundle; the page's download_and_install reports progress, the application directory is
// swapped, and the restart runs the new files. A tampered archive leaves the directory as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { IDENTIFIER, ROOT, SERVICE_PORT, isolatedHome, startDevService, stopPid, waitFor, webdriverSession, x11Windows } from './harness.mjs';

const DEV = path.join(ROOT, 'build/dev');
const SECRET_KEY = path.join(DEV, 'dev-update-key/update.key');

// A copy of the development build's application directory, which the update replaces.
function installApp(base) {
  const dir = path.join(base, 'apps/murvex');
  fs.mkdirSync(dir, { recursive: true });
  for (const f of ['murvex', 'frpc']) fs.copyFileSync(path.join(DEV, 'bin', f), path.join(dir, f));
  for (const f of ['murvex', 'frpc']) fs.chmodSync(path.join(dir, f), 0o755);
  fs.writeFileSync(path.join(dir, 'RELEASE'), '2.0.5\n');
  return dir;
}

// A release bundle: the same programs with a RELEASE file of its version, signed with the
// development key through the release signing tool.
function makeUpdate(base, version = '2.0.6') {
  const stage = path.join(base, `stage/murvex-${version}`);
  fs.mkdirSync(stage, { recursive: true });
  for (const f of ['murvex', 'frpc']) fs.copyFileSync(path.join(DEV, 'bin', f), path.join(stage, f));
  for (const f of ['murvex', 'frpc']) fs.chmodSync(path.join(stage, f), 0o755);
  fs.writeFileSync(path.join(stage, 'RELEASE'), `${version}\n`);
  const archive = path.join(base, `murvex-${version}-linux-x86_64.tar.gz`);
  execFileSync('tar', ['-C', path.dirname(stage), '-czf', archive, `murvex-${version}`]);
  const description = JSON.parse(
    execFileSync(path.join(ROOT, 'scripts/sign-update'), [
      '--key', SECRET_KEY, '--archive', archive, '--version', version,
      '--url', `https://update.murvex.localhost:${SERVICE_PORT}/update/download/murvex-${version}-linux-x86_64.tar.gz`,
      '--notes', '- 更快的启动',
    ], { encoding: 'utf8' }),
  );
  return { archive, signature: description.platforms['linux-x86_64'].signature };
}

function tree(dir) {
  const out = {};
  for (const name of fs.readdirSync(dir, { recursive: true }).sort()) {
    const p = path.join(dir, name);
    const st = fs.lstatSync(p);
    out[name] = st.isFile() ? `${st.ino}:${fs.readFileSync(p).length}` : 'dir';
  }
  return out;
}

// A WebDriver session whose browser is the given executable; the page's bridge is driven through it.
async function session(h, binary) {
  const wd = await webdriverSession(h, { binary, newSessionTimeoutMs: 60000 });
  await wd.setTimeouts({ script: 60000 });
  return {
    driver: wd.driver,
    run: (script) => wd.executeAsync(script, [], 60000),
    fire: (script) => wd.execute(script, [], 5000).catch(() => null),
    close: () => wd.close(),
  };
}

const UPDATE_SCRIPT = `
const done = arguments[arguments.length - 1];
const ipc = window.__MURVEX_IPC__;
(async () => {
  const events = [];
  const offer = await ipc.invoke('plugin:updater|check', {});
  if (!offer) return done({ offer: null });
  const channel = ipc.channel((m) => events.push(m));
  try {
    await ipc.invoke('plugin:updater|download_and_install', { rid: offer.rid, onEvent: channel });
    done({ offer, events, ok: true });
  } catch (e) {
    done({ offer, events, error: String(e) });
  }
})().catch((e) => done({ error: 'check: ' + String(e) }));`;

// The application log of the isolated home.
function appLog(h) {
  return fs.readFileSync(path.join(h.env.XDG_STATE_HOME, IDENTIFIER, 'logs/Murvex.log'), 'utf8');
}

function appPid(dir) {
  const out = execFileSync('pgrep', ['-f', `^${path.join(dir, 'murvex')}`], { encoding: 'utf8' }).trim();
  return Number(out.split('\n')[0]);
}

describe('whole-app update of the development build', { timeout: 240000 }, () => {
  let service;
  before(async () => {
    service = await startDevService();
  });
  after(() => service?.stop());

  test('a signed newer version is downloaded with progress, swapped in and relaunched', async () => {
    const h = isolatedHome('update');
    let pid;
    try {
      const dir = installApp(h.base);
      const update = makeUpdate(h.base);
      await service.control('update', { mode: 'newer', archive: update.archive, signature: update.signature, notes: '- 更快的启动' });
      const s = await session(h, path.join(dir, 'murvex'));
      pid = appPid(dir);
      const result = await s.run(UPDATE_SCRIPT);
      assert.equal(result.error, undefined, result.error);
      assert.equal(result.offer.version, '2.0.6');
      assert.equal(result.offer.currentVersion, '2.0.5');
      assert.equal(result.offer.body, '- 更快的启动');
      const size = fs.statSync(update.archive).size;
      assert.deepEqual(result.events[0], { event: 'Started', data: { contentLength: size } });
      assert.deepEqual(result.events.at(-1), { event: 'Finished' });
      const chunks = result.events.slice(1, -1);
      assert.ok(chunks.every((e) => e.event === 'Progress'));
      assert.equal(chunks.reduce((n, e) => n + e.data.chunkLength, 0), size);

      assert.equal(fs.readFileSync(path.join(dir, 'RELEASE'), 'utf8'), '2.0.6\n');
      assert.deepEqual(fs.readdirSync(path.dirname(dir)), ['murvex'], 'no staging directory left behind');
      // The running process still executes the removed copy until it restarts.
      assert.match(fs.readlinkSync(`/proc/${pid}/exe`), /\(deleted\)$/);

      await s.fire("window.__MURVEX_IPC__.invoke('plugin:process|restart', {}); return null;");
      const exe = path.join(dir, 'murvex');
      await waitFor(() => {
        try {
          return fs.readlinkSync(`/proc/${pid}/exe`) === exe;
        } catch {
          return false;
        }
      }, 30000, 'the restarted process');
      assert.equal(fs.statSync(`/proc/${pid}/exe`).ino, fs.statSync(exe).ino, 'runs the installed file');
      await waitFor(() => x11Windows(pid).some((w) => w.mapped), 30000, 'a window of the relaunched process');
      await s.close();
    } finally {
      await stopPid(pid, 0);
      await h.cleanup();
    }
  });

  // Refused after the download: the application directory stays as it was and the log says why. A
  // tampered archive; an older release, correctly signed in its day, offered as a newer version.
  const refusals = [
    { name: 'a tampered archive', built: '2.0.6', mode: 'tampered', offered: '2.0.6', error: '更新签名校验失败：签名无效' },
    {
      name: 'an older signed release offered as a newer version',
      built: '2.0.3',
      mode: 'newer',
      offered: '2.0.9',
      error: '更新签名校验失败：签名的版本 2.0.3 与更新版本不符',
    },
  ];
  for (const c of refusals) {
    test(`${c.name} is refused, logged, and the application directory stays as it was`, async () => {
      const h = isolatedHome('update-refused');
      let pid;
      try {
        const dir = installApp(h.base);
        const update = makeUpdate(h.base, c.built);
        const before = tree(dir);
        await service.control('update', { mode: c.mode, version: c.offered, archive: update.archive, signature: update.signature });
        const s = await session(h, path.join(dir, 'murvex'));
        pid = appPid(dir);
        const result = await s.run(UPDATE_SCRIPT);
        assert.equal(result.offer.version, c.offered);
        assert.equal(result.error, c.error);
        assert.deepEqual(tree(dir), before);
        assert.deepEqual(fs.readdirSync(path.dirname(dir)), ['murvex']);
        assert.equal(fs.readlinkSync(`/proc/${pid}/exe`), path.join(dir, 'murvex'));
        const record = `[murvex_client_v2_lib::updater] [error] [updater] 更新 ${c.offered} 未安装：${c.error}\n`;
        assert.ok(appLog(h).includes(record), appLog(h));
        await s.close();
      } finally {
        await service.control('update', { version: null });
        await stopPid(pid, 0);
        await h.cleanup();
      }
    });
  }
});
