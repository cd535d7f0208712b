// Whole-app tests of the development build under Xvfb with a window manager (run by scripts/test.sh
// inside scripts/with-desktop.sh). Each test has its own HOME, XDG directories and session bus.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import * as h from './harness.mjs';

const LOGIN = { width: 440, height: 640 };
const CONSOLE = { width: 1180, height: 720 };

test('without a stored key the login window is mapped and the console is not', async () => {
  await h.withHome('login', async (home) => {
    const app = h.launchInSession(home);
    const pid = await app.appPid();
    const login = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    assert.equal(login.width, LOGIN.width);
    assert.equal(login.height, LOGIN.height);
    await sleep(1500);
    assert.equal(h.mappedWindow(pid, 'console'), undefined, 'console must stay hidden');
    h.screenshot('window-login', login);
    assert.doesNotMatch(app.output, /CRITICAL/);
  });
});

test('with a key in the Secret Service the console window comes up', async () => {
  await h.withHome('console', async (home) => {
    const app = h.launchInSession(home, { secret: 'sk-test-0123456789' });
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'console'), 30000, 'console window');
    assert.equal(win.width, CONSOLE.width);
    assert.equal(win.height, CONSOLE.height);
    assert.equal(h.mappedWindow(pid, 'login'), undefined, 'login must stay hidden');
    await sleep(1000);
    h.screenshot('window-console', win);
  });
});

test('a second launch exits 0 and the first instance stays', async () => {
  await h.withHome('second', async (home) => {
    const first = h.launchInSession(home);
    const pid = await first.appPid();
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    const second = h.launch(home);
    const { code } = await h.exited(second, 15000);
    assert.equal(code, 0, second.output);
    await sleep(500);
    assert.ok(h.alive(pid), 'the first instance is still running');
    assert.ok(h.mappedWindow(pid, 'login'), 'its window is still shown');
  });
});

test('closing with the close action "tray" under a tray host hides the window and the process lives on', async () => {
  await h.withHome('tray', async (home) => {
    const app = h.launchInSession(home, { trayHost: true });
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    h.closeWindow(win.id);
    await h.waitFor(() => !h.mappedWindow(pid, 'login'), 10000, 'login window hidden');
    await sleep(1000);
    assert.equal(h.wmState(win.id), 'Withdrawn', 'hidden, not minimised');
    assert.ok(h.alive(pid), 'the process lives on in the tray');
    assert.equal(app.exitCode, null);
  });
});

// Without anything that shows tray icons, the tray is made only once something comes that can; a
// window hidden into it comes back minimised when that goes.
test('the tray icon is made when a tray host comes after start, closing then hides the window, and it comes back minimised when the host goes', async () => {
  await h.withHome('tray-later', async (home) => {
    const app = h.launchInSession(home, { trayHost: 'later' });
    const watcher = h.trayWatcher(home);
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    await sleep(2000);
    assert.deepEqual(watcher.items(), [], 'no tray item while no host shows it');

    watcher.send('host');
    await h.waitFor(() => watcher.items().length === 1, 15000, 'the tray item registered');
    h.closeWindow(win.id);
    await h.waitFor(() => !h.mappedWindow(pid, 'login'), 10000, 'login window hidden');
    assert.equal(h.wmState(win.id), 'Withdrawn', 'hidden, not minimised');

    watcher.send('no-host');
    await h.waitFor(() => h.wmState(win.id) === 'Iconic', 10000, 'login window minimised, in the taskbar');
    assert.ok(h.alive(pid));
  });
});

test('a tray that cannot be made is logged, and closing then minimises although a tray host is there', async () => {
  await h.withHome('tray-broken', async (home) => {
    // A file where the tray's icon directory goes.
    const runtime = path.join(home.env.XDG_RUNTIME_DIR, h.IDENTIFIER);
    fs.mkdirSync(runtime, { mode: 0o700 });
    fs.writeFileSync(path.join(runtime, 'tray'), 'not a directory');
    const app = h.launchInSession(home, { trayHost: 'later' });
    const watcher = h.trayWatcher(home);
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    watcher.send('host');
    const log = path.join(home.env.XDG_STATE_HOME, h.IDENTIFIER, 'logs', 'Murvex.log');
    await h.waitFor(() => fs.existsSync(log) && fs.readFileSync(log, 'utf8').includes('[tray] 托盘无法创建：'), 15000, 'the failure logged');
    h.closeWindow(win.id);
    await h.waitFor(() => h.wmState(win.id) === 'Iconic', 10000, 'login window minimised');
    assert.ok(h.alive(pid));
    assert.deepEqual(watcher.items(), []);
  });
});

// Without a StatusNotifier host, an XEmbed system tray shows the icon: closing then hides the window
// into it, and the window comes back minimised when that tray ends.
test('an XEmbed system tray that starts after the app docks the tray icon, closing hides the window, and it comes back minimised when the tray ends', async () => {
  await h.withHome('system-tray', async (home) => {
    const app = h.launchInSession(home);
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    const tray = home.track(spawn(h.SYSTEM_TRAY, [], { env: home.env, stdio: ['ignore', 'pipe', 'inherit'] }));
    let out = '';
    tray.stdout.on('data', (d) => (out += d));
    await h.waitFor(() => /^dock 0x[0-9a-f]+$/m.test(out), 15000, 'the tray icon docked');
    await sleep(500);
    h.closeWindow(win.id);
    await h.waitFor(() => !h.mappedWindow(pid, 'login'), 10000, 'login window hidden');
    assert.equal(h.wmState(win.id), 'Withdrawn', 'hidden into the tray, not minimised');

    await h.stop(tray);
    await h.waitFor(() => h.wmState(win.id) === 'Iconic', 10000, 'login window minimised, in the taskbar');
    assert.ok(h.alive(pid));
  });
});

test('closing with the close action "tray" and no tray host minimises the window, which the window manager brings back', async () => {
  await h.withHome('no-tray', async (home) => {
    const app = h.launchInSession(home);
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    await h.settledScreenshot('window-login-before-close', win);
    h.closeWindow(win.id);
    await h.waitFor(() => h.wmState(win.id) === 'Iconic', 10000, 'login window minimised');
    await sleep(1000);
    assert.ok(h.alive(pid), 'the process lives on');
    assert.equal(h.wmState(win.id), 'Iconic', 'still minimised, in the window list');

    execFileSync('xdotool', ['windowactivate', '--sync', win.id]);
    // Back where it was once the window manager's restore has run (it moves the frame on its way).
    const back = await h.waitFor(
      () => {
        const w = h.mappedWindow(pid, 'login');
        return w && w.x === win.x && w.y === win.y && w;
      },
      10000,
      'login window raised again in its place',
    );
    await sleep(1000);
    const settled = h.mappedWindow(pid, 'login');
    assert.deepEqual([settled.x, settled.y, settled.width, settled.height], [win.x, win.y, win.width, win.height]);
    assert.equal(h.wmState(win.id), 'Normal');
    // The page is drawn again (its webview was suspended while minimised).
    await h.settledScreenshot('window-login-raised-after-close', back);
  });
});

test('"hide on start" without a tray host starts the window minimised, which the window manager brings up', async () => {
  await h.withHome('hidden-no-tray', async (home) => {
    fs.mkdirSync(home.dataDir, { recursive: true });
    fs.writeFileSync(path.join(home.dataDir, 'prefs.json'), JSON.stringify({ hideOnStart: true, closeAction: 'tray' }));
    const app = h.launchInSession(home);
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.x11Windows(pid).find((w) => w.role === 'login'), 30000, 'login window');
    await h.waitFor(() => h.wmState(win.id) === 'Iconic', 10000, 'login window minimised');
    assert.equal(h.mappedWindow(pid, 'login'), undefined, 'not shown on the screen');
    execFileSync('xdotool', ['windowactivate', '--sync', win.id]);
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 10000, 'login window brought up');
    // Where the window manager's restore (which moves the frame on its way) leaves it.
    let last;
    const shown = await h.waitFor(
      async () => {
        const w = h.mappedWindow(pid, 'login');
        const still = w && last && w.x === last.x && w.y === last.y;
        last = w;
        if (!still) await sleep(300);
        return still && w;
      },
      10000,
      'login window in its place',
    );
    assert.equal(h.wmState(win.id), 'Normal');
    await h.settledScreenshot('window-login-hidden-start-no-tray', shown);
  });
});

test('closing with the close action "quit" ends the process with 0', async () => {
  await h.withHome('quit', async (home) => {
    fs.mkdirSync(home.dataDir, { recursive: true });
    fs.writeFileSync(path.join(home.dataDir, 'prefs.json'), JSON.stringify({ hideOnStart: false, closeAction: 'quit' }));
    const app = h.launchInSession(home);
    const pid = await app.appPid();
    const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    h.closeWindow(win.id);
    const { code } = await h.exited(app, 15000);
    assert.equal(code, 0, app.output);
    const log = fs.readFileSync(path.join(home.env.XDG_STATE_HOME, h.IDENTIFIER, 'logs', 'Murvex.log'), 'utf8');
    assert.match(log, /\[murvex_client_v2_lib\]\s*\[info\]\s*\[window\] 关闭窗口 login：按设置退出应用\n/);
    assert.match(log, /\[murvex_client_v2_lib\]\s*\[info\]\s*\[app\] 退出应用，停止全部隧道\n/);
  });
});

test('a stale frpc of this app is killed at start; a process that only mentions the directory survives', async () => {
  await h.withHome('orphans', async (home) => {
    const frpcDir = path.join(home.dataDir, 'frpc');
    fs.mkdirSync(frpcDir, { recursive: true });
    const config = path.join(frpcDir, 'x.toml');
    fs.writeFileSync(config, '# stand-in: hang\n');
    const frpc = path.join(path.dirname(h.EXE), 'frpc');
    const stale = home.track(spawn(frpc, ['-c', config], { stdio: 'ignore' }));
    const decoy = home.track(spawn(process.execPath, ['-e', 'setInterval(() => {}, 1000)', config], { stdio: 'ignore' }));
    const staleEnd = h.exited(stale, 30000);
    await sleep(300);
    assert.ok(h.alive(stale.pid) && h.alive(decoy.pid));

    const app = h.launchInSession(home);
    const pid = await app.appPid();
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    const { signal } = await staleEnd;
    assert.equal(signal, 'SIGKILL');
    await sleep(500);
    assert.ok(h.alive(decoy.pid), 'the decoy must survive');
  });
});

test('the page is served with the policy header and invoke round-trips', async () => {
  await h.withHome('webdriver', async (home) => {
    const s = await h.webdriverSession(home);
    try {
      await s.setTimeouts({ script: 20000 });
      assert.match(await s.url(), /^murvex:\/\/localhost\//);
      const label = await s.execute('return window.__MURVEX_IPC__.label');
      assert.ok(['login', 'console'].includes(label));

      const policy = await s.executeAsync(
        'const done = arguments[arguments.length - 1];' +
          'fetch("/index.html").then((r) => done(r.headers.get("content-security-policy")), (e) => done(String(e)));',
      );
      assert.match(policy, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/=]{44}')+; style-src/);
      assert.match(policy, /frame-ancestors 'none'$/);

      const call = (cmd, payload) =>
        s.executeAsync(
          'const [cmd, payload, done] = arguments;' +
            'window.__MURVEX_IPC__.invoke(cmd, payload).then((value) => done({ value }), (error) => done({ error }));',
          [cmd, payload],
        );
      const greet = await call('greet', { name: 'Murvex' });
      assert.equal(typeof greet.value, 'string');
      assert.ok(greet.value.includes('Murvex'), JSON.stringify(greet));
      assert.deepEqual(await call('no_such_command', {}), { error: 'command no_such_command not found' });
      assert.ok((await call('plugin:dialog|save', {})).error);
      const outOfScope = await call('plugin:opener|open_url', { url: 'file:///etc/passwd' });
      assert.ok(outOfScope.error);

      // An event emitted by the page comes back to its own listener.
      const echoed = await s.executeAsync(
        'const done = arguments[arguments.length - 1]; const ipc = window.__MURVEX_IPC__;' +
          'ipc.listen("echo-test", (e) => done(e.payload)).then(() => ipc.invoke("plugin:event|emit", { event: "echo-test", payload: { n: 7 } }));',
      );
      assert.deepEqual(echoed, { n: 7 });

      // The key blocker: blocked presses lose their default action, the others keep it.
      const keys = await s.execute(
        'const press = (key, ctrlKey = false, shiftKey = false) => {' +
          '  const e = new KeyboardEvent("keydown", { key, ctrlKey, shiftKey, cancelable: true, bubbles: true });' +
          '  document.body.dispatchEvent(e); return e.defaultPrevented; };' +
          'const menu = new MouseEvent("contextmenu", { cancelable: true, bubbles: true });' +
          'document.body.dispatchEvent(menu);' +
          'return { blocked: [press("r", true), press("F5"), press("p", true), press("f", true), press("j", true)],' +
          '  passed: [press("F7"), press("I", true, true), press("Tab", false, true), press("u", true), press("o", true)],' +
          '  menu: menu.defaultPrevented };',
      );
      assert.deepEqual(keys, { blocked: [true, true, true, true, true], passed: [false, false, false, false, false], menu: true });

      // switch_window moves to the console: it is mapped at its size and the login window hides.
      const pid = h.childPid(s.driver.pid, h.EXE);
      assert.ok(pid, 'the app runs as a child of the driver');
      assert.deepEqual(await call('switch_window', { target: 'console' }), { value: null });
      const consoleWin = await h.waitFor(() => h.mappedWindow(pid, 'console'), 15000, 'console window');
      assert.equal(consoleWin.width, CONSOLE.width);
      assert.equal(consoleWin.height, CONSOLE.height);
      await h.waitFor(() => !h.mappedWindow(pid, 'login'), 10000, 'login window hidden');
      await sleep(1000);
      h.screenshot('window-console-switched', consoleWin);

      // Navigation away from the app's origin is refused.
      await s.execute('window.location.href = "file:///etc/hostname"; return null;');
      await sleep(1000);
      assert.match(await s.url(), /^murvex:\/\/localhost\//);
    } finally {
      await s.close();
    }
  });
});

test('a window comes back at its saved size and position, never maximised', async () => {
  await h.withHome('window-state', async (home) => {
    const start = async () => {
      const app = h.launchInSession(home);
      const pid = await app.appPid();
      const win = await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
      return { app, pid, win };
    };
    const quit = async ({ app, pid }) => {
      process.kill(pid, 'SIGTERM');
      const { code } = await h.exited(app, 15000);
      assert.equal(code, 0, app.output);
    };

    let run = await start();
    execFileSync('xdotool', ['windowsize', run.win.id, '520', '700']);
    execFileSync('xdotool', ['windowmove', run.win.id, '100', '120']);
    const moved = await h.waitFor(() => {
      const w = h.mappedWindow(run.pid, 'login');
      return w && w.width === 520 && w.height === 700 && w.x < 300 ? w : null;
    }, 10000, 'moved and resized window');
    await sleep(500);
    await quit(run);
    const saved = JSON.parse(fs.readFileSync(path.join(home.dataDir, '.window-state.json'), 'utf8'));
    assert.equal(saved.login.width, 520);
    assert.equal(saved.login.height, 700);

    run = await start();
    assert.equal(run.win.width, 520);
    assert.equal(run.win.height, 700);
    assert.ok(Math.abs(run.win.x - moved.x) <= 2 && Math.abs(run.win.y - moved.y) <= 2, JSON.stringify({ moved, now: run.win }));

    // Maximise through the window manager (double click on the title bar), then quit while maximised.
    execFileSync('xdotool', ['mousemove', String(run.win.x + 100), String(run.win.y - 8), 'click', '--repeat', '2', '--delay', '80', '1']);
    await h.waitFor(() => (h.mappedWindow(run.pid, 'login')?.width ?? 0) > 1000, 10000, 'maximised window');
    await quit(run);

    run = await start();
    assert.equal(run.win.width, 520);
    assert.equal(run.win.height, 700);
    const state = execFileSync('xprop', ['-id', run.win.id, '_NET_WM_STATE'], { encoding: 'utf8' });
    assert.doesNotMatch(state, /MAXIMIZED/);
    await h.settledScreenshot('window-login-restored', run.win);
    await quit(run);
  });
});

test('plugin:process|restart leaves through the exit path and starts the executable again', async () => {
  await h.withHome('restart', async (home) => {
    const s = await h.webdriverSession(home);
    const pid = h.childPid(s.driver.pid, h.EXE);
    assert.ok(pid);
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window');
    const webProcessesBefore = h.children(pid);
    assert.ok(webProcessesBefore.length > 0);
    // Not awaited: the driver loses this process as soon as it starts again.
    await s.execute('setTimeout(() => window.__MURVEX_IPC__.invoke("plugin:process|restart", {}), 300); return null;');
    // The same process id runs the executable anew: new web processes (the old ones ended and reaped,
    // no zombies), the login window shown again, and the single-instance guard held again.
    await h.waitFor(() => {
      const now = h.children(pid);
      return now.length > 0 && now.every((p) => !webProcessesBefore.includes(p));
    }, 30000, 'new web processes');
    assert.ok(h.children(pid).every((p) => !h.zombie(p)));
    await h.waitFor(() => h.mappedWindow(pid, 'login'), 30000, 'login window after the restart');
    const second = h.launch(home);
    assert.equal((await h.exited(second, 15000)).code, 0, second.output);
    assert.ok(h.alive(pid));
    process.kill(pid, 'SIGTERM');
    await s.close();
  });
});
