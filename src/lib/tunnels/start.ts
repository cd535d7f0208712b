// Starting tunnels through the host's configuration sync.
import { API_BASE_URL } from '../api/config';
import { inShell } from '../host';
import { host } from '../host/commands';
import { mark_session_expired } from '../session';

const SESSION_EXPIRED_MARKER = '__SESSION_EXPIRED__';

export async function start_tunnel_via_sync(tunnelId: string): Promise<void> {
  try {
    await host.frpc_sync(tunnelId, API_BASE_URL);
  } catch (e) {
    if (typeof e === 'string' && e.includes(SESSION_EXPIRED_MARKER)) {
      mark_session_expired();
      throw '登录已失效，请重新登录';
    }
    throw e;
  }
}

let autostart_done = false;

/** Starts the tunnels of the autostart list, once per page load, without waiting for each. */
export async function autostart_tunnels_once(): Promise<void> {
  if (!inShell() || autostart_done) return;
  autostart_done = true;
  let ids: string[] = [];
  try {
    ids = (await host.frpc_autostart_list()) ?? [];
  } catch {
    ids = [];
  }
  for (const id of ids) start_tunnel_via_sync(id).catch(() => {});
}
