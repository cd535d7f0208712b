// A change made to a tunnel while its frpc runs here (a migration, a mapping added, edited or
// deleted) reaches that frpc only when it starts again. Until then the screen remembers the tunnel
// as it was, so that a mapping the running frpc does not serve is not shown online.
import { useState } from 'react';
import type { TunnelHostStatus } from '../../lib/host/commands';
import type { PortMapView, TunnelView } from '../../lib/view_models';

export interface PendingRestart {
  /** The tunnel as the running frpc serves it; null when nothing waits for a restart. */
  applied: TunnelView | null;
  /** A change was made; `before` is the tunnel as it was shown then. */
  changed(before: TunnelView): void;
}

/** Cleared when the local status turns stopped or starting: a new frpc reads the new configuration. */
export function usePendingRestart(phase: TunnelHostStatus): PendingRestart {
  const [applied, setApplied] = useState<TunnelView | null>(null);
  const [seen, setSeen] = useState(phase);
  if (phase !== seen) {
    setSeen(phase);
    if (phase === 'stopped' || phase === 'starting') setApplied(null);
  }
  // Further changes before the restart keep the first record: that is what the frpc runs.
  return { applied, changed: (before) => setApplied((a) => a ?? before) };
}

const served = (m: PortMapView) => JSON.stringify([m.proto, m.localIp, m.localPort, m.remote]);

/** Whether the running frpc serves the mapping as shown: same node, and the mapping unchanged. */
export function runs_as_shown(m: PortMapView, tunnel: TunnelView, applied: TunnelView | null): boolean {
  if (!applied) return true;
  if (applied.node !== tunnel.node || applied.ip !== tunnel.ip) return false;
  const before = applied.maps.find((a) => a.id === m.id);
  return !!before && served(before) === served(m);
}
