// Lookups keyed by tunnel id. Ids come from the service and may be any text, "constructor" and
// "__proto__" included, so they are never looked up as members of a plain object: the host's
// objects become Maps of their own members.
import type { TunnelHostStatus } from '../host/commands';

/** The own members of `value` (an object the host sent) whose value passes `valid`, as a Map. */
export function own_entries_map<T>(value: unknown, valid: (v: unknown) => v is T): Map<string, T> {
  const map = new Map<string, T>();
  if (!value || typeof value !== 'object' || Array.isArray(value)) return map;
  for (const [id, v] of Object.entries(value)) if (valid(v)) map.set(id, v);
  return map;
}

const HOST_STATUSES: ReadonlySet<unknown> = new Set<TunnelHostStatus>(['stopped', 'starting', 'running', 'errored']);

export const is_host_status = (v: unknown): v is TunnelHostStatus => HOST_STATUSES.has(v);
export const is_time = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
