// Whole-app tests of the host under conditions an unlucky user or another local user can bring about:
// odd bytes in the working directory, an instance that does not answer, a locked keyring, no data
// directory, links planted in a shared runtime directory, an inherited inspector setting, file modes.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from './harness.mjs';

const RELEASE_EXE = path.join(h.ROOT, 'build/release/bin/murvex');
const isRoot = process.getuid() === 0;

/** Starts `exe` through bash, in `dir` and with one argument, both given as bytes for printf. */
function launchFrom(home, dirBytes, argBytes) {
  const script = 'd="$(printf "$1")"; mkdir -p "$d" && cd "$d" && exec "$0" "$(printf "$2")"';
  const child = spawn('bash', ['-c', script, h.EXE, dirBytes, argBytes], { env: home.env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (d) => (child.output += d));
  child.stderr.on('data', (d) => (child.output += d));
  return home.track(child);
}

/** Whether something accepts connections on the TCP port of 127.0.0.1. */
function listening(port) {
  return new Promise((resolve) => {
    const s = net.connect({ host: '127.0.0.1', port });
    s.once('connect', () => {
      s.destroy();
      resolve(true);
    });
    s.once('error', () => resolve(false));
  });
}

async function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

test('bytes that are not UTF-8 in the working directory or an argument stop no launch', async () => {
  await h.withHome('bytes', async (home) => {
    const dir = `${home.base}/x\\377\\376`;
    const first = launchFrom(home, dir, 'arg-\\377');
    const pid = first.pid; // bash replaced itself with the app
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, `login window (${first.output})`);
    // A second launch from there hands over and ends; the first stays.
    const second = launchFrom(home, dir, 'arg-\\377');
    const { code } = await h.exited(second, 15000);
    assert.equal(code, 0, second.output);
    assert.ok(h.alive(pid), `the first instance is still running\n${first.output}`);
  });
});

test('a running instance that does not answer ends a later launch, which then cleans up nothing', async () => {
  await h.withHome('unanswered', async (home) => {
    // Something holds the single-instance socket, accepts, and never answers.
    const dir = path.join(home.env.XDG_RUNTIME_DIR, h.IDENTIFIER);
    fs.mkdirSync(dir, { mode: 0o700 });
    const held = [];
    const server = net.createServer((c) => held.push(c));
    await new Promise((r) => server.listen(path.join(dir, 'instance.sock'), r));
    // A tunnel of the first instance, which a second full instance would kill as a leftover.
    const frpcDir = path.join(home.dataDir, 'frpc');
    fs.mkdirSync(frpcDir, { recursive: true });
    const config = path.join(frpcDir, 'x.toml');
    fs.writeFileSync(config, '# stand-in: hang\n');
    const frpc = home.track(spawn(path.join(path.dirname(h.EXE), 'frpc'), ['-c', config], { stdio: 'ignore' }));
    try {
      await sleep(300);
      const app = h.launch(home);
      const { code } = await h.exited(app, 20000);
      assert.equal(code, 1, app.output);
      assert.match(app.output, /did not answer/);
      assert.ok(h.alive(frpc.pid), 'the running tunnel must survive');
    } finally {
      for (const c of held) c.destroy();
      server.close();
    }
  });
});

test('while a locked keyring holds up the start-up read, a second launch and SIGTERM are still served', async () => {
  await h.withHome('locked', async (home) => {
    const app = h.launchInSession(home, { secret: 'sk-locked-0123', locked: true });
    const pid = await app.appPid();
    // Set-up has run (its orphan clean-up logs a line) while the read still waits for the keyring:
    // the user sees the tray icon and no window yet.
    await h.waitFor(() => /启动自愈/.test(app.output), 30000, 'the set-up');
    await sleep(1500);
    assert.equal(h.x11Windows(pid).filter((w) => w.mapped && w.role).length, 0, 'no window while the read waits');
    const second = h.launch(home);
    const { code } = await h.exited(second, 15000);
    assert.equal(code, 0, second.output);
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 15000, 'the login window, brought by the second launch');
    process.kill(pid, 'SIGTERM');
    const end = await h.exited(app, 15000);
    assert.equal(end.code, 0, app.output);
  });
});

test('without a data directory the application still starts', { skip: !isRoot && 'needs root to run as a user without a home' }, async () => {
  await h.withHome('nodata', async (home) => {
    // A user with no entry in the user database and no HOME: no data (or log) directory can be found.
    const uid = 48213;
    // That user must reach its runtime directory and the display's cookie inside this test's folder.
    fs.chmodSync(home.base, 0o711);
    const runtime = path.join(home.base, 'runtime-nodata');
    fs.mkdirSync(runtime, { mode: 0o700 });
    fs.chownSync(runtime, uid, uid);
    // The display's cookie, readable by that user.
    const xauth = path.join(home.base, 'Xauthority');
    if (process.env.XAUTHORITY) fs.copyFileSync(process.env.XAUTHORITY, xauth);
    else fs.writeFileSync(xauth, '');
    fs.chmodSync(xauth, 0o644);
    const env = {
      PATH: process.env.PATH,
      DISPLAY: process.env.DISPLAY,
      XAUTHORITY: xauth,
      XDG_RUNTIME_DIR: runtime,
      DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/murvex-bus',
      NO_AT_BRIDGE: '1',
    };
    const app = spawn('setpriv', [`--reuid=${uid}`, `--regid=${uid}`, '--clear-groups', h.EXE], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    app.output = '';
    app.stdout.on('data', (d) => (app.output += d));
    app.stderr.on('data', (d) => (app.output += d));
    home.track(app);
    await h.waitFor(
      () => {
        if (app.exitCode !== null) throw new Error(`the application ended (${app.exitCode}):\n${app.output}`);
        return h.mappedWindow(app.pid, 'login');
      },
      60000,
      'login window',
    );
    assert.match(app.output, /application data directory/);
    assert.equal(app.exitCode, null);
  });
});

test('the tray icon is never written through a link planted in the runtime directory', async () => {
  await h.withHome('planted', async (home) => {
    // A runtime directory shared with others, where someone placed our directory as a link to theirs,
    // with the icon's name pointing at a file of ours.
    const shared = path.join(home.base, 'shared');
    const elsewhere = path.join(home.base, 'elsewhere');
    fs.mkdirSync(shared, { mode: 0o777 });
    fs.mkdirSync(path.join(elsewhere, 'tray'), { recursive: true });
    const victim = path.join(home.base, 'victim.txt');
    fs.writeFileSync(victim, 'precious');
    fs.symlinkSync(victim, path.join(elsewhere, 'tray', 'main-tray.png'));
    fs.symlinkSync(elsewhere, path.join(shared, h.IDENTIFIER));
    // A tray host, so that the tray (and its icon file) is made.
    const app = h.launchInSession({ ...home, env: { ...home.env, XDG_RUNTIME_DIR: shared } }, { trayHost: true });
    const pid = await app.appPid();
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    // The icon went to a private directory of the user instead.
    const icon = path.join(home.env.XDG_CACHE_HOME, h.IDENTIFIER, 'tray', 'main-tray.png');
    await h.waitFor(() => fs.existsSync(icon), 10000, 'the tray icon written');
    assert.equal(fs.readFileSync(icon).subarray(1, 4).toString(), 'PNG');
    assert.equal(fs.readFileSync(victim, 'utf8'), 'precious');
  });
});

test('the release build serves no remote inspector whatever its environment says', { skip: !fs.existsSync(RELEASE_EXE) && 'no release build' }, async () => {
  await h.withHome('inspector', async (home) => {
    for (const [exe, serves] of [
      [h.EXE, true], // the development build keeps the setting: proof that the probe sees a listener
      [RELEASE_EXE, false],
    ]) {
      const http = await freePort();
      const remote = await freePort();
      const env = { ...home.env, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${http}`, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${remote}` };
      const app = home.track(spawn(exe, [], { env, stdio: 'ignore' }));
      await h.waitFor(() => h.mappedWindow(app.pid, 'login'), 30000, `login window of ${exe}`);
      if (serves) await h.waitFor(() => listening(http), 10000, 'the development build inspector');
      else await sleep(1500);
      assert.equal(await listening(http), serves, `${exe} inspector over HTTP`);
      if (!serves) assert.equal(await listening(remote), false, `${exe} remote inspector`);
      await h.stop(app);
    }
  });
});

test('log and data directories are private to the user, the log file too', async () => {
  await h.withHome('modes', async (home) => {
    // What an earlier version left: readable by everyone.
    const logDir = path.join(home.env.XDG_STATE_HOME, h.IDENTIFIER, 'logs');
    fs.mkdirSync(logDir, { recursive: true, mode: 0o755 });
    fs.writeFileSync(path.join(logDir, 'Murvex.log'), '', { mode: 0o644 });
    const app = h.launch(home);
    await h.waitFor(() => h.mappedWindow(app.pid, 'login'), 30000, 'login window');
    const mode = (p) => fs.statSync(p).mode & 0o777;
    assert.equal(mode(home.dataDir), 0o700, 'data directory');
    assert.equal(mode(logDir), 0o700, 'log directory');
    assert.equal(mode(path.join(logDir, 'Murvex.log')), 0o600, 'application log');
  });
});

test('under a file-creation mask of 0 the application makes its own folders and the web engine folders 0700', async () => {
  await h.withHome('umask', async (home) => {
    const app = home.track(spawn('bash', ['-c', 'umask 000; exec "$0"', h.EXE], { env: home.env, stdio: ['ignore', 'pipe', 'pipe'] }));
    app.output = '';
    app.stdout.on('data', (d) => (app.output += d));
    app.stderr.on('data', (d) => (app.output += d));
    await h.waitFor(() => h.mappedWindow(app.pid, 'login'), 30000, `login window (${app.output})`);
    const state = path.join(home.env.XDG_STATE_HOME, h.IDENTIFIER);
    const cache = path.join(home.env.XDG_CACHE_HOME, h.IDENTIFIER);
    const folders = [home.dataDir, path.join(home.dataDir, 'webview'), cache, path.join(cache, 'webview'), state, path.join(state, 'logs')];
    await h.waitFor(() => folders.every((f) => fs.existsSync(f)), 10000, 'the folders made');
    const mode = (p) => (fs.statSync(p).mode & 0o777).toString(8);
    assert.deepEqual(
      folders.map((f) => [f, mode(f)]),
      folders.map((f) => [f, '700']),
    );
    assert.equal(mode(path.join(state, 'logs', 'Murvex.log')), '600');
  });
});

test('a link planted for the application folder in a shared state folder is not followed at start-up', async () => {
  await h.withHome('state-link', async (home) => {
    // A state folder others can write to, where someone made our folder a link to a folder of the
    // user's that has a logs folder others may read.
    const shared = path.join(home.base, 'shared');
    const elsewhere = path.join(home.base, 'elsewhere');
    fs.mkdirSync(shared, { mode: 0o777 });
    fs.chmodSync(shared, 0o777);
    fs.mkdirSync(path.join(elsewhere, 'logs'), { recursive: true });
    fs.chmodSync(path.join(elsewhere, 'logs'), 0o755);
    fs.writeFileSync(path.join(elsewhere, 'logs', 'notes.log'), 'of the user');
    fs.symlinkSync(elsewhere, path.join(shared, h.IDENTIFIER));
    const app = h.launch({ ...home, env: { ...home.env, XDG_STATE_HOME: shared } });
    await h.waitFor(() => h.mappedWindow(app.pid, 'login'), 30000, `login window (${app.output})`);
    assert.match(app.output, /log: no log file is written: .*com\.murvex\.client is not a directory of this user/);
    assert.equal((fs.statSync(path.join(elsewhere, 'logs')).mode & 0o777).toString(8), '755');
    assert.deepEqual(fs.readdirSync(path.join(elsewhere, 'logs')), ['notes.log']);
    assert.equal(fs.readFileSync(path.join(elsewhere, 'logs', 'notes.log'), 'utf8'), 'of the user');
  });
});
