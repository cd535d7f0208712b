// The names of the account's tunnels as the screens last loaded them, for what knows a tunnel by
// its id alone (the tunnels that run here, listed under a screen's error). Forgotten when the
// account may change.
import { forgets_with_account } from '../session';

const names = new Map<string, string>();
const watch_account = forgets_with_account(() => names.clear());

export function remember_tunnel_names(tunnels: Iterable<{ id: string; name: string }>): void {
  watch_account();
  for (const t of tunnels) names.set(t.id, t.name);
}

/** The name last loaded for the tunnel; undefined when none was. */
export function tunnel_name(id: string): string | undefined {
  return names.get(id);
}
