// How long the tunnel has been running here, as a clock that ticks every second: a component of its
// own, so that a tick renders the clock's text and not the screen around it. It stays mounted
// whatever the tunnel does, so that it follows each change of its status.
import { useEffect, useRef, useState } from 'react';
import { inShell } from '../../lib/host';
import { host, type TunnelHostStatus } from '../../lib/host/commands';
import { uptime_clock, useNow } from '../../lib/tunnels/uptime';

/**
 * The start time begins as `startedSeed`; each later change of the tunnel or its status drops it,
 * and on "running" asks the host for it again (a failed question leaves it unknown).
 */
function useTunnelUptime(tunnelId: string, phase: TunnelHostStatus, startedSeed: number | null): string {
  const [start, setStart] = useState<number | null>(startedSeed);
  const seen = useRef({ tunnelId, phase });

  useEffect(() => {
    if (seen.current.tunnelId === tunnelId && seen.current.phase === phase) return;
    seen.current = { tunnelId, phase };
    if (phase !== 'running' || !inShell()) {
      setStart(null);
      return;
    }
    let live = true;
    host.frpc_started_at(tunnelId).then(
      (at) => live && setStart(typeof at === 'number' && Number.isFinite(at) ? at : null),
      () => live && setStart(null),
    );
    return () => {
      live = false;
    };
  }, [tunnelId, phase]);

  const now = useNow(start !== null);
  return uptime_clock(start, now);
}

interface Props {
  tunnelId: string;
  phase: TunnelHostStatus;
  startedSeed: number | null;
  /** The tunnel is online here; otherwise the clock reads "00:00:00". */
  online: boolean;
}

export function TunnelUptime({ tunnelId, phase, startedSeed, online }: Props) {
  const clock = useTunnelUptime(tunnelId, phase, startedSeed);
  return online ? clock : '00:00:00';
}
