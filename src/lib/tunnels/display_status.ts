// What every screen shows for a tunnel, from the service's view and the host's local status.
import type { TunnelHostStatus } from '../host/commands';
import type { TunnelView } from '../view_models';

export type TunnelDisplayStatus = 'connected' | 'connecting' | 'otherDevice' | 'errored' | 'stopped' | 'banned';

export const TUNNEL_STATUS_META: Record<TunnelDisplayStatus, { label: string; short: string; color: string; pulse: boolean }> = {
  connected: { label: '已连接', short: '已连接', color: 'var(--mx-green)', pulse: true },
  connecting: { label: '连接中', short: '连接中', color: 'var(--mx-blue)', pulse: false },
  otherDevice: { label: '其他设备连接', short: '其他设备', color: 'var(--mx-amber)', pulse: false },
  errored: { label: '连接异常', short: '异常', color: 'var(--mx-red)', pulse: false },
  stopped: { label: '已停止', short: '已停止', color: 'var(--mx-faint)', pulse: false },
  banned: { label: '已封禁', short: '已封禁', color: 'var(--mx-red)', pulse: false },
};

export function tunnel_display_status(banned: boolean, local: TunnelHostStatus | undefined, backendOnline: boolean): TunnelDisplayStatus {
  if (banned) return 'banned';
  if (local === 'running') return 'connected';
  if (local === 'starting') return 'connecting';
  if (local === 'errored') return 'errored';
  if (backendOnline) return 'otherDevice';
  return 'stopped';
}

export function is_live_status(s: TunnelDisplayStatus): boolean {
  return s === 'connected' || s === 'connecting' || s === 'otherDevice';
}

/** Whether the tunnel's frpc runs on this machine: connected, starting, or reconnecting after a fault. */
export function runs_here(local: TunnelHostStatus | undefined): boolean {
  return local === 'running' || local === 'starting' || local === 'errored';
}

export function tunnel_is_running(t: Pick<TunnelView, 'locked' | 'online'>, local: TunnelHostStatus | undefined): boolean {
  if (t.locked) return false;
  if (local === undefined) return t.online;
  return local === 'running';
}
