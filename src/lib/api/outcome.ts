// How a call that changes something ended, as the screens report it: done, refused by the service
// (with its message, which may be empty), or without a reply.
import { API_OK } from './config';
import { read_envelope } from './envelope';
import type { ApiEnvelope } from './records';

export type ApiOutcome<T> = { kind: 'ok'; data: T } | { kind: 'refused'; msg: string } | { kind: 'no-reply' };

export async function api_outcome<T>(call: Promise<ApiEnvelope<T>>): Promise<ApiOutcome<T>> {
  let reply: unknown;
  try {
    reply = await call;
  } catch {
    return { kind: 'no-reply' };
  }
  // A body that is not JSON arrives as text: it carries no code, so the call did not succeed.
  const envelope = read_envelope(reply);
  if (!envelope) return { kind: 'refused', msg: '' };
  if (envelope.code === API_OK) return { kind: 'ok', data: envelope.data as T };
  return { kind: 'refused', msg: envelope.msg };
}

/** The service's message of a refusal, or the screen's own text when there is none. */
export function refusal_text(outcome: ApiOutcome<unknown>, fallback: string): string {
  return outcome.kind === 'refused' && outcome.msg ? outcome.msg : fallback;
}
