// Typed wrappers of the host's commands and events that the page uses. Keys whose value is
// undefined are left out so that the host applies its default.
import { inShell, invoke, listen, type UnlistenFn } from './index';

export type TunnelHostStatus = 'stopped' | 'starting' | 'running' | 'errored';

export interface StatusEvent { tunnelId: string; status: TunnelHostStatus; cause?: string }
export interface LogLine { t: number; lv: string; m: string }
export interface LogEvent extends LogLine { tunnelId: string }
export interface ProxiesEvent { tunnelId: string; proxies: Record<string, boolean> }
export interface AppPrefs { hideOnStart: boolean; closeAction: string }
export interface ApiRequestArgs { url: string; method: string; headers: Record<string, string>; body: string | null; timeoutMs?: number }
export interface ApiRequestAnswer { status: number; body: string }
export interface UpdateAnswer { version: string; currentVersion?: string; date?: string; body?: string; rid?: number }

function call<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const clean = args ? Object.fromEntries(Object.entries(args).filter(([, v]) => v !== undefined)) : undefined;
  return invoke<T>(cmd, clean);
}

export const host = {
  api_request: (args: ApiRequestArgs) => call<ApiRequestAnswer>('api_request', { ...args }),
  switch_window: (target: string) => call<null>('switch_window', { target }),
  set_window_theme: (mode: string) => call<null>('set_window_theme', { mode }),
  has_session: () => call<boolean>('has_session'),
  logout: () => call<null>('logout'),
  sso_begin: (dashboardUrl: string, apiUrl: string) => call<null>('sso_begin', { dashboardUrl, apiUrl }),
  sso_cancel: () => call<null>('sso_cancel'),
  sso_reopen: () => call<null>('sso_reopen'),
  app_platform: () => call<string>('app_platform'),
  app_version: () => call<string>('app_version'),
  app_prefs_get: () => call<AppPrefs>('app_prefs_get'),
  app_prefs_set: (prefs: Partial<AppPrefs>) => call<null>('app_prefs_set', prefs),
  app_autostart_get: () => call<boolean>('app_autostart_get'),
  app_autostart_set: (on: boolean) => call<null>('app_autostart_set', { on }),
  log_usage: () => call<{ tunnels: number; app: number }>('log_usage'),
  clear_logs: () => call<null>('clear_logs'),
  clear_app_logs: () => call<null>('clear_app_logs'),
  open_log_dir: () => call<null>('open_log_dir'),
  open_tunnels_log_dir: () => call<null>('open_tunnels_log_dir'),
  frpc_version: () => call<{ expected: string; actual: string | null }>('frpc_version'),
  frpc_available: () => call<boolean>('frpc_available'),
  frpc_sync: (tunnelId: string, baseUrl: string) => call<null>('frpc_sync', { tunnelId, baseUrl }),
  frpc_stop: (tunnelId: string) => call<null>('frpc_stop', { tunnelId }),
  frpc_status: (tunnelId: string) => call<TunnelHostStatus>('frpc_status', { tunnelId }),
  frpc_started_at: (tunnelId: string) => call<number | null>('frpc_started_at', { tunnelId }),
  frpc_status_all: () => call<Record<string, TunnelHostStatus>>('frpc_status_all'),
  frpc_started_at_all: () => call<Record<string, number>>('frpc_started_at_all'),
  frpc_launch_faults_all: () => call<string[]>('frpc_launch_faults_all'),
  frpc_proxies: (tunnelId: string) => call<Record<string, boolean>>('frpc_proxies', { tunnelId }),
  frpc_log_tail: (tunnelId: string) => call<LogLine[]>('frpc_log_tail', { tunnelId }),
  frpc_log_size: (tunnelId: string) => call<number>('frpc_log_size', { tunnelId }),
  frpc_log_clear: (tunnelId: string) => call<null>('frpc_log_clear', { tunnelId }),
  frpc_log_reveal: (tunnelId: string) => call<null>('frpc_log_reveal', { tunnelId }),
  frpc_autostart_list: () => call<string[]>('frpc_autostart_list'),
  frpc_set_autostart: (tunnelId: string, on: boolean) => call<null>('frpc_set_autostart', { tunnelId, on }),
  node_ping: (hostName: string) => call<number | null>('node_ping', { host: hostName }),
  open_url: (url: string) => call<null>('plugin:opener|open_url', { url }),
  start_dragging: () => call<null>('plugin:window|start_dragging'),
  update_check: () => call<UpdateAnswer | null>('plugin:updater|check', {}),
  /** Downloads and installs the checked update; progress arrives on the channel. */
  update_download_and_install: (rid: number | undefined, onEvent: unknown) =>
    call<null>('plugin:updater|download_and_install', { rid, onEvent }),
  resources_close: (rid: number) => call<null>('plugin:resources|close', { rid }),
  restart: () => call<null>('plugin:process|restart'),
  /** The native open-file dialog; answers the chosen path(s) or null. */
  open_dialog: <T = string | string[] | null>(options: Record<string, unknown>) =>
    call<T>('plugin:dialog|open', { options: Object.freeze({ ...options }) }),
};

const noop: UnlistenFn = () => {};

function listen_payload<T>(event: string, handler: (payload: T) => void, keep: (p: T) => boolean = () => true): Promise<UnlistenFn> {
  if (!inShell()) return Promise.resolve(noop);
  return listen<T>(event, (e) => {
    if (keep(e.payload)) handler(e.payload);
  });
}

export const on_frpc_status = (handler: (p: StatusEvent) => void) => listen_payload('frpc://status', handler);

export const on_frpc_log = (handler: (p: LogEvent) => void, tunnelId?: string) =>
  listen_payload<LogEvent>('frpc://log', handler, (p) => tunnelId === undefined || p?.tunnelId === tunnelId);

export const on_frpc_proxies = (handler: (p: ProxiesEvent) => void, tunnelId?: string) =>
  listen_payload<ProxiesEvent>('frpc://proxies', handler, (p) => tunnelId === undefined || p?.tunnelId === tunnelId);

export const on_sso_error = (handler: (p: { code?: string } | null) => void) => listen_payload('sso-error', handler);

export const on_session_restored = (handler: () => void) => listen_payload('session-restored', handler);
