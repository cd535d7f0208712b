// Session expiry as the page sees it: a once-per-session flag, the hand-off to the login window
// and the console route's guard.
import type { MiddlewareFunction } from 'react-router';
import { emit, inShell, listen } from './host';
import { host } from './host/commands';

export const SESSION_EXPIRED = 'session-expired';
export const SESSION_RESTORED = 'session-restored';
export const SESSION_LOGOUT = 'session-logout';

export class SessionExpiredError extends Error {
  constructor() {
    super('session expired');
    this.name = 'SessionExpiredError';
  }
}

let expired = false;

export function session_expired_flag(): boolean {
  return expired;
}

/** Cleared by the console window on "session-restored". */
export function clear_session_expired(): void {
  expired = false;
}

/** Logs out and tells every window, at most once until the flag is cleared. */
export function mark_session_expired(): void {
  if (expired) return;
  expired = true;
  if (!inShell()) return;
  host.logout().catch(() => {});
  emit(SESSION_EXPIRED).catch(() => {});
}

const account_changes = new Set<() => void>();
let watching_account = false;

/** Runs `fn` each time the signed-in account may change: its session expired, a logout, a sign-in. Inside the shell only. */
function on_account_change(fn: () => void): void {
  account_changes.add(fn);
  if (watching_account || !inShell()) return;
  watching_account = true;
  for (const event of [SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED]) {
    listen(event, () => {
      for (const changed of account_changes) changed();
    }).catch(() => {});
  }
}

/**
 * For a store that keeps something of the signed-in account beyond a screen's life: answers the
 * call the store makes whenever it keeps something, from which on `forget` runs each time the
 * account may change. Calling it again costs nothing.
 */
export function forgets_with_account(forget: () => void): () => void {
  return () => on_account_change(forget);
}

async function has_session(): Promise<boolean> {
  try {
    return (await host.has_session()) === true;
  } catch {
    return false;
  }
}

/** Route middleware of the console root: no session, or a session that expired while loading, fails. */
export const session_guard: MiddlewareFunction = async (_args, next) => {
  if (!inShell()) return next();
  if (!(await has_session()) || expired) throw new SessionExpiredError();
  const result = await next();
  if (expired) throw new SessionExpiredError();
  return result;
};
