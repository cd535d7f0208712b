// The host's values that the settings screen shows, asked for once when the screen opens; each is
// undefined until its answer arrives (and stays so when the call fails). Answers that arrive after
// the screen has gone are dropped.
import { useCallback, useEffect, useState } from 'react';
import { inShell } from '../../lib/host';
import { host, type AppPrefs } from '../../lib/host/commands';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import type { VersionInfo } from './core_component';

export interface LogUsage {
  tunnels: number;
  app: number;
}

export interface HostSettings {
  /** Start at login. */
  loginItem?: boolean;
  prefs?: AppPrefs;
  usage?: LogUsage;
  version?: string;
  platform?: string;
  core?: VersionInfo;
}

export function useHostSettings(): [HostSettings, (change: Partial<HostSettings>) => void] {
  const [values, setValues] = useState<HostSettings>({});
  const keep = useDropLate();
  const patch = useCallback((change: Partial<HostSettings>) => setValues((v) => ({ ...v, ...change })), []);

  useEffect(() => {
    if (!inShell()) return;
    const read = <K extends keyof HostSettings>(key: K, call: () => Promise<HostSettings[K]>) =>
      keep(call()).then(
        (value) => patch({ [key]: value ?? undefined }),
        () => {},
      );
    void read('loginItem', host.app_autostart_get);
    void read('prefs', host.app_prefs_get);
    void read('usage', host.log_usage);
    void read('version', host.app_version);
    void read('platform', host.app_platform);
    void read('core', host.frpc_version);
  }, [keep, patch]);

  return [values, patch];
}
