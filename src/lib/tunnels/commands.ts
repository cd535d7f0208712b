// Starting and stopping a tunnel from the console, with the toasts each outcome shows.
import { inShell } from '../host';
import { host } from '../host/commands';
import { toast } from '../toast';
import { start_tunnel_via_sync } from './start';

export const START_TEXTS = { ok: '已发送启动指令', failed: '启动失败' } as const;
export const RESTART_TEXTS = { ok: '已发送重启指令', failed: '重启失败' } as const;

/** Passes a host answer on, or never settles it once the screen has gone (its outcome is dropped). */
export type Keep = <T>(p: Promise<T>) => Promise<T>;
const pass: Keep = (p) => p;

const message_of = (e: unknown): string => (typeof e === 'string' ? e : e instanceof Error ? e.message : '');

/**
 * Starts (or restarts) the tunnel through the configuration sync. A failure asks whether the core
 * component can run: when it cannot, `onCoreFault` runs instead of a toast. Failures are logged
 * even when their outcome is dropped.
 */
export async function start_tunnel(
  tunnelId: string,
  texts: { ok: string; failed: string },
  onCoreFault: () => void,
  keep: Keep = pass,
): Promise<void> {
  try {
    await keep(start_tunnel_via_sync(tunnelId).catch((e: unknown) => Promise.reject(logged('frpc_sync failed', e))));
    toast().success(texts.ok);
  } catch (e) {
    let available = true;
    try {
      available = inShell() ? (await keep(host.frpc_available())) !== false : true;
    } catch {
      available = true;
    }
    if (!available) {
      onCoreFault();
      return;
    }
    const message = message_of(e);
    toast().error(message ? `${texts.failed}：${message}` : texts.failed);
  }
}

export async function stop_tunnel(tunnelId: string, keep: Keep = pass): Promise<void> {
  try {
    await keep(host.frpc_stop(tunnelId).catch((e: unknown) => Promise.reject(logged('frpc_stop failed', e))));
    toast().success('已发送停止指令');
  } catch {
    toast().error('停止失败');
  }
}

function logged(what: string, e: unknown): unknown {
  console.error(what, e);
  return e;
}
