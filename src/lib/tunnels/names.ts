// The names of the account's tunnels as the screens last loaded them, for what knows a tunnel by
// its id alone (the tunnels that run here, listed under a screen's error). Forgotten when the
// account may change.
import { on_account_change } from '../session';

const names = new Map<string, string>();
let watching = false;

export function remember_tunnel_names(tunnels: Iterable<{ id: string; name: string }>): void {
  if (!watching) {
    watching = true;
    on_account_change(() => names.clear());
  }
  for (const t of tunnels) names.set(t.id, t.name);
}

/** The name last loaded for the tunnel; undefined when none was. */
export function tunnel_name(id: string): string | undefined {
  return names.get(id);
}
