// The latency to a tunnel's node: the best of five pings a little apart, probed while the tunnel
// is online here.
import { useCallback, useEffect, useRef, useState } from 'react';
import { inShell } from '../../lib/host';
import { host } from '../../lib/host/commands';

export const PROBE_OFFSETS_MS = [0, 150, 300, 450, 600];

type Ping = (hostName: string) => Promise<number | null>;

/**
 * Pings `hostName` five times, PROBE_OFFSETS_MS after the start; a failed ping counts as null. Gives
 * the smallest numeric answer, or null when none is a number. Once `signal` aborts, the pings not
 * yet sent are cancelled and the promise never settles.
 */
export function probe_node_latency(hostName: string, signal?: AbortSignal, ping: Ping = host.node_ping): Promise<number | null> {
  return new Promise((resolve) => {
    const timers: ReturnType<typeof setTimeout>[] = [];
    signal?.addEventListener('abort', () => timers.forEach(clearTimeout), { once: true });
    const answers = PROBE_OFFSETS_MS.map(
      (offset) =>
        new Promise<number | null>((done) => {
          timers.push(
            setTimeout(() => {
              ping(hostName).then(
                (ms) => done(typeof ms === 'number' && Number.isFinite(ms) ? ms : null),
                () => done(null),
              );
            }, offset),
          );
        }),
    );
    Promise.all(answers).then((all) => {
      if (signal?.aborted) return;
      const numbers = all.filter((ms): ms is number => ms !== null);
      resolve(numbers.length ? Math.min(...numbers) : null);
    });
  });
}

export interface NodeLatency {
  /** undefined before the first result (and while not probing at all), null when no ping answered. */
  latency: number | null | undefined;
  probing: boolean;
  /** Asks for a new probe; ignored while one runs or while the tunnel is not online. */
  reprobe: () => void;
}

export function useNodeLatency(ip: string, online: boolean): NodeLatency {
  const [latency, setLatency] = useState<number | null | undefined>(undefined);
  const [probing, setProbing] = useState(false);
  const [round, setRound] = useState(0);
  const running = useRef(false);
  const probed = useRef(ip);
  const active = inShell() && online && ip !== '';

  useEffect(() => {
    if (!active) {
      running.current = false;
      setProbing(false);
      setLatency(undefined);
      return;
    }
    // Another node (after a migration): the old node's latency is not this one's.
    if (probed.current !== ip) setLatency(undefined);
    probed.current = ip;
    const abandon = new AbortController();
    running.current = true;
    setProbing(true);
    probe_node_latency(ip, abandon.signal).then((ms) => {
      running.current = false;
      setLatency(ms);
      setProbing(false);
    });
    return () => abandon.abort();
  }, [active, ip, round]);

  const reprobe = useCallback(() => {
    if (!active || running.current) return;
    running.current = true;
    setRound((r) => r + 1);
  }, [active]);

  return { latency, probing, reprobe };
}
