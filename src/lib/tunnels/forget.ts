// What this machine keeps of a tunnel that the service no longer has.
import { inShell } from '../host';
import { host } from '../host/commands';

/**
 * Stops the tunnel's frpc and takes it off the autostart list, so that a deleted tunnel neither
 * keeps reconnecting nor starts at the next launch. Failures are ignored; nothing is awaited.
 */
export function forget_tunnel_locally(tunnelId: string): void {
  if (!inShell()) return;
  host.frpc_stop(tunnelId).catch(() => {});
  host.frpc_set_autostart(tunnelId, false).catch(() => {});
}
