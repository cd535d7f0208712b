// The mocked host of the browser tests: an answer for every command the page sends, as the host of
// the development build answers it on this machine, and the little state that makes the screens
// behave. Tunnels started with frpc_sync play the development service's frpc session of that
// tunnel (../fake-service/frpc-session.mjs, the same steps the stand-in frpc follows): "starting",
// the client's lines as "frpc://log", "running" after the login line, the proxy map as
// "frpc://proxies", "errored" after a dropped connection (then a new start a second later), and a
// launch fault when frpc ends without output. While a run is connected (its dial step until its
// hang-up, exit, a new start or a stop) it is connected to the development service as the stand-in
// frpc would be (../fake-service/clients.mjs), so the service counts the tunnel online. Host events
// are sent to the console window.
//
// State, readable and changeable by tests: session, status / startedAt / proxies / logs (per tunnel
// id), launchFaults, autostart (tunnel ids), prefs, loginItem (start at login), appLogBytes,
// pings (host -> milliseconds; others answer null), version, platform.
import { connect as connect_client } from '../fake-service/clients.mjs';
import { frpc_session } from '../fake-service/frpc-session.mjs';
import { account } from '../fake-service/state.mjs';

const COLOURS = { I: '\x1b[1;34m', W: '\x1b[1;33m', E: '\x1b[1;31m' };
const pad = (n, w = 2) => String(n).padStart(w, '0');

/** A line as the real client prints it, at the local time `at`. */
function client_line([letter, source, text], run, at) {
  const d = new Date(at);
  const stamp = `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}.${pad(d.getMilliseconds(), 3)}`;
  return `${COLOURS[letter] ?? COLOURS.I}${stamp} [${letter}] [${source}] ${text.replaceAll('{run}', run)}\x1b[0m`;
}

/** The host's level of an output line. */
const level_of = (line) => (line.includes('[E]') ? 'ERR' : line.includes('[W]') ? 'WARN' : line.includes('success') ? 'OK' : 'INFO');

/** The proxy name and flag an output line reports, as the host reads them. */
function proxy_of(line) {
  const marker = line.includes('start proxy success') ? 'start proxy success' : line.includes('start error') ? 'start error' : null;
  if (!marker) return null;
  const before = line.slice(0, line.indexOf(marker)).trimEnd();
  const close = before.lastIndexOf(']');
  const open = before.lastIndexOf('[', close);
  const name = close > 0 && open >= 0 ? before.slice(open + 1, close).trim() : '';
  return name ? [name, marker === 'start proxy success'] : null;
}

const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms).unref());
const run_id = () => Math.floor(Math.random() * 2 ** 52).toString(16).padStart(16, '0');
const log_bytes = (lines) => lines.reduce((n, l) => n + Buffer.byteLength(`${l.t} ${l.lv} ${l.m}\n`), 0);

export function mock_host(service) {
  const host = {
    calls: [],
    session: true,
    pages: new Map(),
    nextListener: 1,
    status: new Map(),
    startedAt: new Map(),
    proxies: new Map(),
    logs: new Map(),
    launchFaults: new Set(),
    autostart: [],
    prefs: { hideOnStart: false, closeAction: 'tray' },
    loginItem: false,
    appLogBytes: 256 * 1024,
    pings: { '127.0.0.1': 1 },
    version: '2.0.5',
    platform: 'linux',
    calls_of(cmd) {
      return this.calls.filter((c) => c.cmd === cmd);
    },
    /** Sends an event to every window, or to the window `target` (and every listener for any window). */
    async emit(event, payload = null, target = null) {
      for (const page of this.pages.values())
        await page.evaluate(([e, p, to]) => window.__mockDispatch(e, p, to), [event, payload, target]).catch(() => {});
    },
  };
  const generation = new Map();
  // Tunnel id -> the function that ends its run's connection to the service.
  const links = new Map();
  const hang_up = (id) => {
    links.get(id)?.();
    links.delete(id);
  };
  /** Ends every run, as the host's exit would: nothing plays or stays connected after the test's windows close. */
  host.dispose = () => {
    for (const id of new Set([...generation.keys(), ...links.keys()])) {
      generation.set(id, (generation.get(id) ?? 0) + 1);
      hang_up(id);
    }
  };
  const to_console = (event, payload) => host.emit(event, payload, 'console');

  function set_status(id, status, detail = null, cause = null) {
    host.status.set(id, status);
    if (cause === 'launch') host.launchFaults.add(id);
    else host.launchFaults.delete(id);
    if (status === 'stopped' || (status === 'errored' && cause === 'launch')) host.startedAt.delete(id);
    return to_console('frpc://status', { tunnelId: id, status, detail, cause });
  }

  function log(id, lv, m, t = Date.now()) {
    const lines = host.logs.get(id) ?? [];
    lines.push({ t, lv, m });
    host.logs.set(id, lines.slice(-1000));
    return to_console('frpc://log', { tunnelId: id, t, lv, m });
  }

  async function output(id, line) {
    await log(id, level_of(line), line);
    if (line.includes('login to server success')) await set_status(id, 'running');
    else if ((line.includes('login to') && line.includes('server failed')) || line.includes('connect to server error')) await set_status(id, 'errored');
    const proxy = proxy_of(line);
    if (proxy) {
      const map = { ...host.proxies.get(id), [proxy[0]]: proxy[1] };
      host.proxies.set(id, map);
      await to_console('frpc://proxies', { tunnelId: id, proxies: map });
    }
  }

  // One run of the tunnel's frpc; ends quietly once a newer start or a stop took over.
  async function run(id, steps, gen, attempt) {
    const tag = run_id();
    const current = () => generation.get(id) === gen;
    let printed = false;
    await later(30);
    for (const step of steps) {
      if (!current()) return;
      if (step.log) {
        printed = true;
        await output(id, client_line(step.log, tag, Date.now()));
      } else if (step.sleep !== undefined) await later(step.sleep);
      else if (step.wait) return;
      else if (step.dial) {
        hang_up(id);
        links.set(id, connect_client(id));
      } else if (step.hangup) hang_up(id);
      else if (step.exit !== undefined) {
        hang_up(id);
        host.proxies.delete(id);
        if (!printed) {
          await set_status(id, 'errored', `frpc 异常退出（退出码 ${step.exit}），未产生任何输出`, 'launch');
          await log(id, 'ERR', 'frpc 启动后立即异常退出且无任何输出，疑似被安全软件拦截或组件损坏，已停止重连');
          return;
        }
        await set_status(id, 'errored', `退出码 ${step.exit}`);
        await log(id, 'WARN', `frpc 退出，1s 后重连（第 ${attempt + 1} 次）…`);
        await later(1000);
        if (current()) await run(id, steps, gen, attempt + 1);
        return;
      }
    }
  }

  async function start(id) {
    if (!host.session) throw '未登录或登录已失效';
    const session = frpc_session(account(), id) ?? { proxies: [], steps: [{ wait: true }] };
    if (session.refused) throw session.refused;
    const gen = (generation.get(id) ?? 0) + 1;
    generation.set(id, gen);
    hang_up(id);
    if ((host.status.get(id) ?? 'stopped') !== 'stopped') await set_status(id, 'stopped');
    host.proxies.set(id, {});
    host.startedAt.set(id, Date.now());
    await set_status(id, 'starting');
    run(id, session.steps, gen, 0);
    return null;
  }

  async function stop(id) {
    generation.set(id, (generation.get(id) ?? 0) + 1);
    hang_up(id);
    host.proxies.delete(id);
    if ((host.status.get(id) ?? 'stopped') !== 'stopped') await set_status(id, 'stopped');
    return null;
  }

  // Yesterday's lines of a tunnel that ran then, so that logs and log sizes are not all empty.
  const seed = frpc_session(account(), 'tn/slash');
  if (seed?.steps) {
    const at = Date.now() - 86_400_000;
    host.logs.set('tn/slash', seed.steps.filter((s) => s.log).map((s, i) => {
      const m = client_line(s.log, 'a3f09c1d2b4e5f60', at + i * 40);
      return { t: at + i * 40, lv: level_of(m), m };
    }));
  }

  const id_of = (a) => String(a?.tunnelId ?? '');
  const handlers = {
    api_request: async (a) => service.request(a.url, { method: a.method, headers: a.headers, body: a.body, timeoutMs: a.timeoutMs }),
    has_session: () => host.session,
    logout: async () => {
      host.session = false;
      for (const id of [...host.status.keys()]) {
        generation.set(id, (generation.get(id) ?? 0) + 1);
        hang_up(id);
        await to_console('frpc://status', { tunnelId: id, status: 'stopped', detail: null, cause: null });
      }
      for (const table of [host.status, host.startedAt, host.proxies, host.logs, host.launchFaults]) table.clear();
      return null;
    },
    sso_begin: () => null,
    sso_cancel: () => null,
    sso_reopen: () => null,
    switch_window: () => null,
    set_window_theme: () => null,
    app_platform: () => host.platform,
    app_version: () => host.version,
    app_prefs_get: () => ({ ...host.prefs }),
    app_prefs_set: (a) => {
      for (const key of ['hideOnStart', 'closeAction']) if (a[key] !== undefined) host.prefs[key] = a[key];
      return null;
    },
    app_autostart_get: () => host.loginItem,
    app_autostart_set: (a) => {
      host.loginItem = a.on === true;
      return null;
    },
    log_usage: () => ({ tunnels: [...host.logs.values()].reduce((n, lines) => n + log_bytes(lines), 0), app: host.appLogBytes }),
    clear_logs: () => {
      host.logs.clear();
      return null;
    },
    clear_app_logs: () => {
      host.appLogBytes = 0;
      return null;
    },
    open_log_dir: () => null,
    open_tunnels_log_dir: () => null,
    frpc_version: () => ({ expected: '0.71.0', actual: '0.71.0' }),
    frpc_available: () => true,
    frpc_sync: (a) => start(id_of(a)),
    frpc_stop: (a) => stop(id_of(a)),
    frpc_status: (a) => host.status.get(id_of(a)) ?? 'stopped',
    frpc_started_at: (a) => host.startedAt.get(id_of(a)) ?? null,
    frpc_status_all: () => Object.fromEntries(host.status),
    frpc_started_at_all: () => Object.fromEntries(host.startedAt),
    frpc_launch_faults_all: () => [...host.launchFaults],
    frpc_proxies: (a) => ({ ...host.proxies.get(id_of(a)) }),
    frpc_log_tail: (a) => (host.logs.get(id_of(a)) ?? []).slice(-500),
    frpc_log_size: (a) => log_bytes(host.logs.get(id_of(a)) ?? []),
    frpc_log_clear: (a) => {
      host.logs.delete(id_of(a));
      return null;
    },
    frpc_log_reveal: () => null,
    frpc_autostart_list: () => [...host.autostart],
    frpc_set_autostart: (a) => {
      host.autostart = host.autostart.filter((x) => x !== id_of(a));
      if (a.on === true) host.autostart.push(id_of(a));
      return null;
    },
    node_ping: (a) => (Object.hasOwn(host.pings, a.host) ? host.pings[a.host] : null),
    'plugin:event|listen': () => host.nextListener++,
    'plugin:event|unlisten': () => null,
    'plugin:event|emit': (a) => {
      setTimeout(() => host.emit(a.event, a.payload), 0);
      return null;
    },
    'plugin:event|emit_to': (a) => {
      setTimeout(() => host.emit(a.event, a.payload, a.target), 0);
      return null;
    },
    'plugin:opener|open_url': () => null,
    'plugin:dialog|open': () => null,
    'plugin:updater|check': () => null,
    'plugin:updater|download_and_install': () => null,
    'plugin:process|restart': () => null,
    'plugin:resources|close': () => null,
    'plugin:window|start_dragging': () => null,
  };
  return { host, handlers };
}
