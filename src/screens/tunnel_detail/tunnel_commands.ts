// Starting and stopping a tunnel from the detail screen, with the toasts each outcome shows.
import { inShell } from '../../lib/host';
import { host } from '../../lib/host/commands';
import { toast } from '../../lib/toast';
import { start_tunnel_via_sync } from '../../lib/tunnels/start';

export const START_TEXTS = { ok: '已发送启动指令', failed: '启动失败' } as const;
export const RESTART_TEXTS = { ok: '已发送重启指令', failed: '重启失败' } as const;

const message_of = (e: unknown): string => (typeof e === 'string' ? e : e instanceof Error ? e.message : '');

/**
 * Starts (or restarts) the tunnel through the configuration sync. A failure asks whether the core
 * component can run: when it cannot, `onCoreFault` runs instead of a toast.
 */
export async function start_tunnel(tunnelId: string, texts: { ok: string; failed: string }, onCoreFault: () => void): Promise<void> {
  try {
    await start_tunnel_via_sync(tunnelId);
    toast().success(texts.ok);
  } catch (e) {
    console.error('frpc_sync failed', e);
    let available = true;
    try {
      available = inShell() ? (await host.frpc_available()) !== false : true;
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

export async function stop_tunnel(tunnelId: string): Promise<void> {
  try {
    await host.frpc_stop(tunnelId);
    toast().success('已发送停止指令');
  } catch (e) {
    console.error('frpc_stop failed', e);
    toast().error('停止失败');
  }
}
