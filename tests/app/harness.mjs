// Whole-app test helpers: an isolated desktop home per test, the development build, a plain-HTTP
// WebDriver client for WebKitWebDriver, X11 window queries and screenshots.
import { spawn, execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const EXE = path.join(ROOT, 'build/dev/bin/murvex');
export const ARTIFACTS = path.join(ROOT, 'test-artifacts');
export const IDENTIFIER = 'com.murvex.client';
export const SERVICE_PORT = 18443;
export const DEV_CA = path.join(ROOT, 'build/dev/dev-ca');
/** A stand-in StatusNotifier watcher (host/tests/helpers), as a desktop panel that shows tray icons runs one. */
export const TRAY_WATCHER = path.join(ROOT, 'build/dev/tests/helpers/stand_in_tray_watcher');
export const SYSTEM_TRAY = path.join(ROOT, 'build/dev/tests/helpers/stand_in_system_tray');

/** A fresh HOME with its XDG directories; every process started through it is stopped by cleanup(). */
export function isolatedHome(name) {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), `murvex-app-${name}-`));
  const home = path.join(base, 'home');
  const runtime = path.join(base, 'runtime');
  fs.mkdirSync(path.join(home, '.local/share/keyrings'), { recursive: true });
  fs.mkdirSync(runtime, { mode: 0o700 });
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_STATE_HOME: path.join(home, '.local/state'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
  };
  const dataDir = path.join(env.XDG_DATA_HOME, IDENTIFIER);
  const children = [];
  return {
    base,
    env,
    dataDir,
    track(child) {
      children.push(child);
      return child;
    },
    async cleanup() {
      // The app first (its bus wrapper would leave it running), then everything else started here, then
      // whatever still runs with this test's HOME (the keyring daemon detaches from its parent).
      for (const c of children) if (c.appPidNow) await stopPid(c.appPidNow());
      for (const c of children.reverse()) await stop(c);
      for (const pid of pidsWithHome(home)) await stopPid(pid);
      fs.rmSync(base, { recursive: true, force: true });
    },
  };
}

/**
 * Runs `fn` on a screen of its own of this size ("1280x720x24"): a virtual display with its window
 * manager, started by scripts/with-desktop.sh (MURVEX_SCREEN), for as long as `fn` runs. Meanwhile
 * DISPLAY and XAUTHORITY name it, so the window queries, screenshots and xdotool calls here, and the
 * homes made inside `fn` with the apps they start, all use it.
 */
export async function withScreen(size, fn) {
  const env = { ...process.env, MURVEX_SCREEN: size };
  delete env.MURVEX_DESKTOP_READY;
  const desktop = spawn(path.join(ROOT, 'scripts/with-desktop.sh'), ['sh', '-c', 'echo "$DISPLAY $XAUTHORITY"; exec cat'], {
    env,
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const previous = { DISPLAY: process.env.DISPLAY, XAUTHORITY: process.env.XAUTHORITY };
  try {
    const [display, authority] = await new Promise((resolve, reject) => {
      let out = '';
      desktop.stdout.on('data', (d) => {
        out += d;
        if (out.includes('\n')) resolve(out.trim().split(' '));
      });
      desktop.once('exit', (code) => reject(new Error(`the desktop of ${size} ended with ${code}`)));
    });
    Object.assign(process.env, { DISPLAY: display, XAUTHORITY: authority });
    // The window manager announces itself on the root window once it manages windows.
    await waitFor(
      () => /window id # 0x/.test(spawnSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { encoding: 'utf8' }).stdout),
      10000,
      'the window manager',
    );
    await fn();
  } finally {
    for (const [name, value] of Object.entries(previous)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    desktop.stdin.end();
    await exited(desktop, 15000).catch(() => stop(desktop));
  }
}

/** Runs `fn` with a fresh isolated home, cleaned up afterwards whatever happens. */
export async function withHome(name, fn) {
  const home = isolatedHome(name);
  try {
    await fn(home);
  } finally {
    await home.cleanup();
  }
}

/** Ends a child (SIGTERM, then SIGKILL) and waits for it. */
export async function stop(child, graceMs = 5000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((r) => child.once('exit', r));
  child.kill('SIGTERM');
  const t = setTimeout(() => child.kill('SIGKILL'), graceMs);
  await ended;
  clearTimeout(t);
}

/** Processes of this user whose environment has HOME set to this directory. */
export function pidsWithHome(home) {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      const env = fs.readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
      if (env.includes(`HOME=${home}`)) out.push(Number(entry));
    } catch {
      // gone, or not ours
    }
  }
  return out;
}

/** Processes of the development build running with this home. */
export function appProcesses(home) {
  return pidsWithHome(home.env.HOME).filter((p) => {
    try {
      return fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').split('\0')[0] === EXE;
    } catch {
      return false;
    }
  });
}

/** Ends a process that is not our child (SIGTERM, then SIGKILL) and waits until it is gone. */
export async function stopPid(pid, graceMs = 5000) {
  if (!pid || !alive(pid)) return;
  try {
    process.kill(pid, 'SIGTERM');
  } catch {
    return;
  }
  const end = Date.now() + graceMs;
  while (alive(pid) && Date.now() < end) await sleep(50);
  if (alive(pid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
    while (alive(pid)) await sleep(50);
  }
}

export function exited(child, timeoutMs) {
  return new Promise((resolve, reject) => {
    if (child.exitCode !== null || child.signalCode !== null) return resolve({ code: child.exitCode, signal: child.signalCode });
    const t = setTimeout(() => reject(new Error(`process ${child.pid} still running after ${timeoutMs} ms`)), timeoutMs);
    child.once('exit', (code, signal) => {
      clearTimeout(t);
      resolve({ code, signal });
    });
  });
}

const trayWatcherFiles = (h) => ({ input: path.join(h.base, 'tray-watcher.in'), output: path.join(h.base, 'tray-watcher.out') });

/** The stand-in StatusNotifier watcher of launchInSession's `trayHost`: sends it "host" or "no-host", reads the items registered with it. */
export function trayWatcher(h) {
  const { input, output } = trayWatcherFiles(h);
  return {
    send: (line) => fs.appendFileSync(input, `${line}\n`),
    items: () => (fs.existsSync(output) ? fs.readFileSync(output, 'utf8') : '').split('\n').filter((l) => l.startsWith('item ')),
  };
}

/**
 * Starts the app inside its own session bus with an unlocked Secret Service keyring; with a secret, the
 * key is stored first (service com.murvex.client, account secret_key). With `locked`, the keyring's
 * collection is locked (the Secret Service's Lock method) before the app starts. With `trayHost`, the
 * bus has a StatusNotifier watcher (trayWatcher(h) drives and reads it): `true`, with a registered
 * host, as under a panel that shows tray icons; `'later'`, without one until the test sends "host";
 * without it, nothing on the bus shows them. The returned child is the bus wrapper, whose exit status
 * is the app's; `appPid()` finds the app itself.
 */
export function launchInSession(h, { secret, locked = false, trayHost = false } = {}) {
  const script = [
    'eval "$(printf murvex-test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"',
    'export GNOME_KEYRING_CONTROL',
    'if [ -n "$MURVEX_TEST_TRAY_WATCHER" ]; then tail -f "$MURVEX_TEST_TRAY_IN" | "$MURVEX_TEST_TRAY_WATCHER" $MURVEX_TEST_TRAY_FLAG >"$MURVEX_TEST_TRAY_OUT" & gdbus wait --session --timeout 10 org.kde.StatusNotifierWatcher || exit 95; fi',
    'unset MURVEX_TEST_TRAY_WATCHER MURVEX_TEST_TRAY_IN MURVEX_TEST_TRAY_OUT MURVEX_TEST_TRAY_FLAG',
    'if [ -n "$MURVEX_TEST_SECRET" ]; then printf %s "$MURVEX_TEST_SECRET" | secret-tool store --label=Murvex service com.murvex.client account secret_key || exit 97; fi',
    'unset MURVEX_TEST_SECRET',
    'if [ -n "$MURVEX_TEST_LOCK" ]; then gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets --method org.freedesktop.Secret.Service.Lock "[\'/org/freedesktop/secrets/collection/login\']" >/dev/null || exit 96; fi',
    'unset MURVEX_TEST_LOCK',
    'exec "$0"',
  ].join('\n');
  const watcher = trayWatcherFiles(h);
  if (trayHost) fs.writeFileSync(watcher.input, '');
  const env = {
    ...h.env,
    MURVEX_TEST_SECRET: secret || '',
    MURVEX_TEST_LOCK: locked ? '1' : '',
    MURVEX_TEST_TRAY_WATCHER: trayHost ? TRAY_WATCHER : '',
    MURVEX_TEST_TRAY_IN: watcher.input,
    MURVEX_TEST_TRAY_OUT: watcher.output,
    MURVEX_TEST_TRAY_FLAG: trayHost === true ? '--host' : '',
  };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const child = spawn('dbus-run-session', ['--', 'bash', '-c', script, EXE], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (d) => (child.output += d));
  child.stderr.on('data', (d) => (child.output += d));
  child.appPid = () => waitFor(() => childPid(child.pid, EXE), 20000, 'the app process');
  child.appPidNow = () => childPid(child.pid, EXE);
  return h.track(child);
}

/** The pid of a direct child of `parent` whose command line starts with `exe`, or 0. */
export function childPid(parent, exe) {
  const r = spawnSync('pgrep', ['-P', String(parent)], { encoding: 'utf8' });
  for (const pid of r.stdout.split('\n').filter(Boolean).map(Number)) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
      if (cmd === exe) return pid;
    } catch {
      // gone meanwhile
    }
  }
  return 0;
}

/** Asks the window manager to close the window, as its close button does (Alt+F4 in openbox). */
export function closeWindow(id) {
  execFileSync('xdotool', ['windowactivate', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/\) Z /.test(stat);
  } catch {
    return false;
  }
}

/** Direct children of a process. */
export function children(pid) {
  const r = spawnSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' });
  return r.stdout.split('\n').filter(Boolean).map(Number);
}

export function zombie(pid) {
  try {
    return /\) Z /.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

/** Starts the app directly (no WebDriver). */
export function launch(h, args = []) {
  const child = spawn(EXE, args, { env: h.env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (d) => (child.output += d));
  child.stderr.on('data', (d) => (child.output += d));
  return h.track(child);
}

/** Top-level X11 windows of a process, by title and WM_CLASS, with their mapped state and size. */
export function x11Windows(pid) {
  const out = [];
  let ids;
  try {
    ids = execFileSync('xdotool', ['search', '--all', '--pid', String(pid), '--name', '.*'], { encoding: 'utf8' })
      .split('\n')
      .filter(Boolean);
  } catch {
    return out;
  }
  for (const id of ids) {
    const info = spawnSync('xwininfo', ['-id', id], { encoding: 'utf8' }).stdout;
    const num = (re) => Number((info.match(re) || [])[1]);
    const role = spawnSync('xprop', ['-id', id, 'WM_WINDOW_ROLE'], { encoding: 'utf8' }).stdout;
    out.push({
      id,
      role: (role.match(/"(.*)"/) || [])[1] || '',
      mapped: /Map State: IsViewable/.test(info),
      x: num(/Absolute upper-left X:\s+(-?\d+)/),
      y: num(/Absolute upper-left Y:\s+(-?\d+)/),
      width: num(/Width:\s+(\d+)/),
      height: num(/Height:\s+(\d+)/),
    });
  }
  return out;
}

/** Waits until pred() returns a truthy value. */
export async function waitFor(pred, timeoutMs = 20000, what = 'condition') {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await pred();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(150);
  }
}

/** A real pointer click in the window (the user's gesture), at the middle of the element. */
export async function realClick(s, win, selector) {
  const at = await s.execute(
    'const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];',
    [selector],
  );
  execFileSync('xdotool', ['windowactivate', '--sync', win.id]);
  execFileSync('xdotool', ['mousemove', '--sync', String(win.x + at[0]), String(win.y + at[1]), 'click', '1']);
}

/** The window manager's state of a client window: "Normal", "Iconic" (minimised) or "Withdrawn" (hidden). */
export function wmState(id) {
  const out = spawnSync('xprop', ['-id', id, 'WM_STATE'], { encoding: 'utf8' }).stdout;
  return (out.match(/window state: (\w+)/) || [])[1] || 'Withdrawn';
}

export function mappedWindow(pid, role) {
  return x11Windows(pid).find((w) => w.role === role && w.mapped);
}

/** Saves a screenshot of the whole screen cropped to the rectangle. */
export function screenshot(name, rect) {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  const file = path.join(ARTIFACTS, `${name}.png`);
  const geometry = `${rect.width}x${rect.height}+${rect.x}+${rect.y}`;
  execFileSync('sh', ['-c', `import -window root png:- | convert png:- -crop ${geometry} +repage "${file}"`]);
  return file;
}

/**
 * A screenshot once the window's picture has settled: the DOM can be ready before the window shows
 * it, so this waits until a capture is not a single colour and differs from the one before it in
 * less than 1 % of its pixels (small animations go on).
 */
export async function settledScreenshot(name, rect, timeoutMs = 60000) {
  const previous = path.join(os.tmpdir(), `murvex-shot-${process.pid}.png`);
  try {
    return await waitFor(
      () => {
        const file = screenshot(name, rect);
        const uniform =
          execFileSync('convert', [file, '-format', '%[fx:standard_deviation]', 'info:'], { encoding: 'utf8' }).trim() === '0';
        let changed = Infinity;
        if (fs.existsSync(previous)) {
          const r = spawnSync('compare', ['-metric', 'AE', '-fuzz', '2%', previous, file, 'null:'], { encoding: 'utf8' });
          changed = Number(r.stderr.trim().split(/\s/)[0]);
        }
        fs.copyFileSync(file, previous);
        return !uniform && changed < rect.width * rect.height * 0.01 ? file : null;
      },
      timeoutMs,
      `a settled picture of ${name}`,
    );
  } finally {
    fs.rmSync(previous, { force: true });
  }
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

/** A WebKitWebDriver process with one session that launched the app (or the given executable). */
export async function webdriverSession(h, { newSessionTimeoutMs = 60000, binary = EXE } = {}) {
  const port = await freePort();
  const driver = h.track(spawn('WebKitWebDriver', [`--port=${port}`], { env: h.env, stdio: 'ignore' }));
  const base = `http://127.0.0.1:${port}`;
  await waitFor(
    async () => {
      try {
        return (await fetch(`${base}/status`)).ok;
      } catch {
        return false;
      }
    },
    10000,
    'WebKitWebDriver',
  );

  // The limits are ceilings for a loaded machine, where a launch or a script can take tens of seconds.
  async function call(method, url, body, timeoutMs = 60000) {
    const res = await fetch(base + url, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    }).catch((e) => {
      throw new Error(`${method} ${url}: ${e.message}`, { cause: e });
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${url}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  const created = await call(
    'POST',
    '/session',
    { capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } } },
    newSessionTimeoutMs,
  );
  const id = created.sessionId;
  const s = (m, u, b, t) => call(m, `/session/${id}${u}`, b, t);
  return {
    driver,
    id,
    handles: () => s('GET', '/window/handles'),
    switchTo: (handle) => s('POST', '/window', { handle }),
    execute: (script, args = [], t) => s('POST', '/execute/sync', { script, args }, t),
    executeAsync: (script, args = [], t) => s('POST', '/execute/async', { script, args }, t),
    setTimeouts: (t) => s('POST', '/timeouts', t),
    url: () => s('GET', '/url'),
    /** The first element matching the XPath expression; its reference for click() and type(). */
    element: async (xpath) => Object.values(await s('POST', '/element', { using: 'xpath', value: xpath }))[0],
    click: (element) => s('POST', `/element/${element}/click`, {}),
    type: (element, text) => s('POST', `/element/${element}/value`, { text }),
    async close() {
      try {
        await call('DELETE', `/session/${id}`, undefined, 10000);
      } catch {
        // the app may already be gone
      }
    },
  };
}

/**
 * The development service of the development build on its fixed port, serving the account of
 * `scenario` (tests/fake-service/server.mjs). Whole-app tests of every checkout share the port, so
 * the service runs only while this holds the port's lock file; stop() ends both. halt() ends the
 * service alone (an outage) and resume() starts it again on the port, with the scenario's fresh data.
 * control(module, body) posts to /__control/<module> and answers the parsed reply.
 */
export async function startDevService({ scenario = 'default' } = {}) {
  const lock = spawn('flock', [`/tmp/murvex-${SERVICE_PORT}.lock`, 'sh', '-c', 'echo locked; exec cat'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  await new Promise((resolve, reject) => {
    lock.stdout.once('data', resolve);
    lock.once('exit', () => reject(new Error('flock ended')));
  });
  const release = async () => {
    lock.stdin.end();
    await stop(lock);
  };
  const args = [
    '--cert',
    path.join(DEV_CA, 'server.pem'),
    '--key',
    path.join(DEV_CA, 'server.key'),
    '--port',
    String(SERVICE_PORT),
    '--scenario',
    scenario,
  ];
  const run = async () => {
    const started = spawn(process.execPath, [path.join(ROOT, 'tests/fake-service/server.mjs'), ...args], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    await new Promise((resolve, reject) => {
      let out = '';
      started.stdout.on('data', (d) => {
        out += d;
        if (out.includes('listening')) resolve();
      });
      started.once('exit', (code) => reject(new Error(`development service ended with ${code}`)));
    });
    return started;
  };
  let child;
  try {
    child = await run();
  } catch (e) {
    await release();
    throw e;
  }
  const ca = fs.readFileSync(path.join(DEV_CA, 'root.pem'));
  // One connection per call: a kept-alive socket that the server closes for idleness just as the
  // next call reuses it ends that call with "socket hang up".
  const control = (module, body) =>
    new Promise((resolve, reject) => {
      const req = https.request(
        {
          host: '127.0.0.1',
          port: SERVICE_PORT,
          path: `/__control/${module}`,
          method: 'POST',
          ca,
          servername: 'api.murvex.localhost',
          agent: false,
        },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () =>
            res.statusCode === 200
              ? resolve(JSON.parse(Buffer.concat(chunks).toString('utf8')))
              : reject(new Error(`control ${module}: ${res.statusCode}`)),
          );
        },
      );
      req.on('error', reject);
      req.end(JSON.stringify(body));
    });
  return {
    control,
    async halt() {
      await stop(child);
    },
    async resume() {
      child = await run();
    },
    async stop() {
      await stop(child);
      await release();
    },
  };
}

/**
 * Registers the stand-in browser (./stand-in-browser.mjs) as the default handler of http and https
 * URLs for this home; it appends what it saw to logFile. With `follow: false` it only records each
 * URL it is given, for the test to open in a real browser.
 */
export function registerStandInBrowser(home, logFile, { follow = true } = {}) {
  const apps = path.join(home.env.XDG_DATA_HOME, 'applications');
  fs.mkdirSync(apps, { recursive: true });
  fs.writeFileSync(
    path.join(apps, 'murvex-stand-in-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Stand-in browser',
      `Exec=env MURVEX_DEV_CA=${path.join(DEV_CA, 'root.pem')} MURVEX_BROWSER_LOG=${logFile} MURVEX_BROWSER_FOLLOW=${follow ? 1 : 0} ${process.execPath} ${path.join(ROOT, 'tests/app/stand-in-browser.mjs')} %u`,
      'MimeType=x-scheme-handler/https;x-scheme-handler/http;',
      'NoDisplay=true',
      '',
    ].join('\n'),
  );
  for (const scheme of ['https', 'http'])
    execFileSync('xdg-mime', ['default', 'murvex-stand-in-browser.desktop', `x-scheme-handler/${scheme}`], { env: home.env });
}

/** Removes the account's key from the Secret Service this home's processes reach. */
export function clearStoredKey(home) {
  spawnSync('secret-tool', ['clear', 'service', IDENTIFIER, 'account', 'secret_key'], { env: home.env });
}

/**
 * The app started signed in: the key is stored first in the Secret Service this home's processes
 * reach (the run's session bus, whose keyring is unlocked), then a WebDriver session launches the
 * app, which opens its console window. Answers the session switched to that window, the app's pid
 * and the window; the caller closes the session and clears the key.
 */
export async function consoleSession(home, key) {
  clearStoredKey(home);
  const stored = spawnSync('secret-tool', ['store', '--label=Murvex', 'service', IDENTIFIER, 'account', 'secret_key'], {
    env: home.env,
    input: key,
    encoding: 'utf8',
  });
  if (stored.status !== 0) throw new Error(`storing the key failed: ${stored.stderr}`);
  const s = await webdriverSession(home);
  try {
    await s.setTimeouts({ script: 30000 });
    const pid = childPid(s.driver.pid, EXE);
    const win = await waitFor(() => mappedWindow(pid, 'console'), 30000, 'console window');
    await s.switchTo((await windowsByLabel(s)).console);
    return { s, pid, win };
  } catch (e) {
    await s.close();
    throw e;
  }
}

/**
 * The app started signed out: a WebDriver session launches it and waits until its login window shows
 * the login screen. Answers the session switched to that window, the app's pid and the window; the
 * caller closes the session.
 */
export async function loginSession(home) {
  clearStoredKey(home);
  const s = await webdriverSession(home);
  try {
    const pid = childPid(s.driver.pid, EXE);
    const win = await waitFor(() => mappedWindow(pid, 'login'), 30000, 'login window');
    await s.switchTo((await windowsByLabel(s)).login);
    await waitFor(() => s.execute('return document.body.innerText.includes("授权登录")'), 20000, 'the login screen');
    return { s, pid, win };
  } catch (e) {
    await s.close();
    throw e;
  }
}

/**
 * A small window of another program (xmessage) titled `title`, to take the focus from the app's:
 * { child, id() } where id() waits for its X window; the caller ends the child.
 */
export function otherWindow(title) {
  const child = spawn('xmessage', ['-geometry', '+0+0', '-title', title, title], { stdio: 'ignore' });
  const id = () =>
    waitFor(
      () => {
        try {
          return (
            execFileSync('xdotool', ['search', '--name', `^${title}$`], { encoding: 'utf8' })
              .trim()
              .split('\n')[0] || null
          );
        } catch {
          return null;
        }
      },
      10000,
      `the window ${title}`,
    );
  return { child, id };
}

/**
 * Runs fn({ s, pid, win, home }) in the console of the app signed in with `key` (consoleSession)
 * against the development service (with the account of `scenario`), in a fresh home named after `name`; afterwards the session
 * ends, the key is removed and the home and the service are stopped, whatever happened.
 */
export async function withSignedInConsole(name, key, fn, { scenario = 'default' } = {}) {
  const home = isolatedHome(name);
  const service = await startDevService({ scenario });
  try {
    const session = await consoleSession(home, key);
    try {
      await fn({ ...session, home });
    } finally {
      await session.s.close();
    }
  } finally {
    clearStoredKey(home);
    await home.cleanup();
    await service.stop();
  }
}

/** Where the app keeps a tunnel's frpc configuration (named by its id's hash). */
export const tunnelConfigPath = (home, tunnelId) =>
  path.join(home.dataDir, 'frpc', `${crypto.createHash('sha256').update(tunnelId).digest('hex')}.toml`);

/** Stores a tunnel's frpc configuration where the app keeps it, as its configuration sync would. */
export function storeTunnelConfig(home, tunnelId, text) {
  fs.mkdirSync(path.join(home.dataDir, 'frpc'), { recursive: true, mode: 0o700 });
  fs.writeFileSync(tunnelConfigPath(home, tunnelId), text, { mode: 0o600 });
}

/** Pids of the (stand-in) frpc processes of this home running the tunnel's configuration. */
export function frpcOf(home, tunnelId) {
  const config = tunnelConfigPath(home, tunnelId);
  return pidsWithHome(home.env.HOME).filter((pid) => {
    try {
      const argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      return path.basename(argv[0]) === 'frpc' && argv.includes(config) && !zombie(pid);
    } catch {
      return false;
    }
  });
}

/** The window handles of a WebDriver session by the label of the window's page. */
export async function windowsByLabel(s) {
  const out = {};
  for (const handle of await s.handles()) {
    await s.switchTo(handle);
    out[await s.execute('return window.__MURVEX_IPC__.label')] = handle;
  }
  return out;
}

/** Calls a command from the current window's page: {value} or {error}. */
export const invoke = (s, cmd, payload) =>
  s.executeAsync(
    'const [cmd, payload, done] = arguments;' +
      'window.__MURVEX_IPC__.invoke(cmd, payload).then((value) => done({ value }), (error) => done({ error }));',
    [cmd, payload],
  );
