// The running tunnel's proxy map (proxy name -> started): the host's answer, overridden by every
// "frpc://proxies" event of the tunnel. Empty while the tunnel is not running here.
import { useEffect, useState } from 'react';
import { inShell, type UnlistenFn } from '../../lib/host';
import { host, on_frpc_proxies, type TunnelHostStatus } from '../../lib/host/commands';

export type ProxyMap = Record<string, boolean>;

const EMPTY: ProxyMap = {};
const as_map = (value: unknown): ProxyMap => (value && typeof value === 'object' && !Array.isArray(value) ? (value as ProxyMap) : {});

export function useTunnelProxies(tunnelId: string, phase: TunnelHostStatus): ProxyMap {
  const [map, setMap] = useState<ProxyMap>(EMPTY);
  const running = phase === 'running';

  useEffect(() => {
    setMap(EMPTY);
    if (!running || !inShell()) return;
    let live = true;
    let unlisten: UnlistenFn | null = null;
    on_frpc_proxies((p) => live && setMap(as_map(p.proxies)), tunnelId).then(
      (fn) => (live ? (unlisten = fn) : fn()),
      () => {},
    );
    host.frpc_proxies(tunnelId).then(
      (answer) => live && setMap((events) => ({ ...as_map(answer), ...events })),
      () => {},
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [tunnelId, running]);

  return running ? map : EMPTY;
}
