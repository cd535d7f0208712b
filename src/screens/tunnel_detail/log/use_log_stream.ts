// The log stream of one tunnel as state: opened on first display and whenever the tunnel changes,
// emptied whenever the clear epoch changes, closed on unmount.
import { useEffect, useRef, useState } from 'react';
import { inShell, type UnlistenFn } from '../../../lib/host';
import { host, on_frpc_log } from '../../../lib/host/commands';
import type { LogLine } from './log_line';
import { LogStream } from './log_stream';

export function useTunnelLogStream(tunnelId: string, clearEpoch: number): LogLine[] {
  // Until the new tunnel's tail arrives the lines shown before stay.
  const [lines, setLines] = useState<LogLine[]>([]);
  const stream = useRef<LogStream | null>(null);

  useEffect(() => {
    const s = new LogStream(setLines);
    stream.current = s;
    let unlisten: UnlistenFn | null = null;
    let live = true;
    if (inShell()) {
      on_frpc_log((p) => s.event(p), tunnelId).then(
        (fn) => (live ? (unlisten = fn) : fn()),
        () => {},
      );
      host.frpc_log_tail(tunnelId).then(
        (records) => s.tail(records),
        () => s.tail_failed(),
      );
    } else {
      s.tail([]);
    }
    return () => {
      live = false;
      s.close();
      unlisten?.();
      if (stream.current === s) stream.current = null;
    };
  }, [tunnelId]);

  const epoch = useRef(clearEpoch);
  useEffect(() => {
    if (epoch.current === clearEpoch) return;
    epoch.current = clearEpoch;
    stream.current?.clear();
  }, [clearEpoch]);

  return lines;
}
