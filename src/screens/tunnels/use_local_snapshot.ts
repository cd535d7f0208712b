// The host's status and start time of every tunnel, fetched when the list shows and on request.
import { useCallback, useEffect, useState } from 'react';
import { inShell } from '../../lib/host';
import { host } from '../../lib/host/commands';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { is_host_status, is_time, own_entries_map } from '../../lib/tunnels/tunnel_map';
import { EMPTY_SNAPSHOT, type LocalSnapshot } from './rows';

export interface LocalSnapshotState {
  snapshot: LocalSnapshot;
  /** Fetches both maps at once; each replaces its own when it arrives. Resolves to whether both did. */
  refresh(): Promise<boolean>;
}

export function useLocalSnapshot(): LocalSnapshotState {
  const [snapshot, setSnapshot] = useState(EMPTY_SNAPSHOT);
  const keep = useDropLate();

  const refresh = useCallback(async () => {
    if (!inShell()) return true;
    const status = keep(host.frpc_status_all()).then((m) => setSnapshot((s) => ({ ...s, status: own_entries_map(m, is_host_status) })));
    const started = keep(host.frpc_started_at_all()).then((m) => setSnapshot((s) => ({ ...s, startedAt: own_entries_map(m, is_time) })));
    const outcomes = await Promise.allSettled([status, started]);
    return outcomes.every((o) => o.status === 'fulfilled');
  }, [keep]);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  return { snapshot, refresh };
}
