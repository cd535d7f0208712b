// The loaders' one rule for the service's data. A call gives its data only when it was answered,
// the answer is an envelope with the success code, and its adapter can read the data; anything else
// (no answer or a time-out, a status outside 2xx, a body that is not JSON, another code, data of
// another shape) is a failure. A screen's own data fails its loader, so the screen shows its error;
// data that only part of a screen shows degrades that part, and the loader names it in `failed`.
import { AxiosError } from 'axios';
import { API_OK } from './config';
import { read_envelope } from './envelope';

/**
 * Why a call gave no data. The service was not reached: 'no-reply' (no connection) or 'timed-out'.
 * It answered with an error: 'status' (outside 2xx), 'not-an-envelope' (a body that is not the
 * service's JSON), 'refused' (another code) or 'unreadable' (data of another shape).
 */
export type LoadFailure = 'no-reply' | 'timed-out' | 'status' | 'not-an-envelope' | 'refused' | 'unreadable';

export class ServiceDataError extends Error {
  constructor(
    readonly failure: LoadFailure,
    /** The service's message of a refusal or an error status, "" otherwise. */
    readonly msg = '',
    /** The HTTP status of a 'status' failure, the envelope's code of a 'refused' one; else null. */
    readonly code: number | null = null,
  ) {
    super(`service data: ${failure}${code !== null ? ` ${code}` : ''}${msg ? ` (${msg})` : ''}`);
    this.name = 'ServiceDataError';
  }
}

// The host's and the client's words for a request that ran out of time.
const TIMED_OUT = /timed? ?out|超时/i;

/** The failure of a call that threw: an answer with an error status, a time-out, or no answer. */
function call_failure(e: unknown): ServiceDataError {
  if (e instanceof AxiosError) {
    const status = e.response?.status;
    if (status !== undefined) return new ServiceDataError('status', read_envelope(e.response?.data)?.msg ?? '', status);
    if (e.code === AxiosError.ECONNABORTED || e.code === AxiosError.ETIMEDOUT || TIMED_OUT.test(e.message)) {
      return new ServiceDataError('timed-out');
    }
  }
  return new ServiceDataError('no-reply');
}

/** The call's data as `adapt` reads it; rejects with a ServiceDataError on any failure. */
export async function service_data<T>(call: Promise<unknown>, adapt: (data: unknown) => T | null): Promise<T> {
  let reply: unknown;
  try {
    reply = await call;
  } catch (e) {
    throw call_failure(e);
  }
  const envelope = read_envelope(reply);
  if (!envelope) throw new ServiceDataError('not-an-envelope');
  if (envelope.code !== API_OK) throw new ServiceDataError('refused', envelope.msg, envelope.code);
  const data = adapt(envelope.data);
  if (data === null) throw new ServiceDataError('unreadable');
  return data;
}

/** Page data that says which of its parts could not be loaded. */
export interface PartialData {
  /** The names of the calls that failed; empty when every call succeeded. */
  failed: readonly string[];
  /** Set on the data a screen already showed, kept because its reload failed (../shown_data.ts). */
  stale?: boolean;
  /** What failed then, as the screen says it. */
  staleReason?: string;
  /**
   * Set on data a screen showed before, given again at once while their load runs (../shown_data.ts):
   * settles with what the load gives, or with these data marked stale. Never rejects.
   */
  reloading?: Promise<PartialData>;
}

/**
 * Collects the failures of a loader's secondary data: `want(name, read)` settles with what `read`
 * gives, or null when it rejects, and then adds `name` to `failed`.
 */
export function secondary_calls() {
  const failed: string[] = [];
  const want = <T>(name: string, read: Promise<T>): Promise<T | null> =>
    read.catch(() => {
      failed.push(name);
      return null;
    });
  return { failed, want };
}

/** Whether route data is page data that was kept after a failed reload or names a failed part. */
export function has_failed_parts(data: unknown): boolean {
  if (data === null || typeof data !== 'object') return false;
  const { failed, stale } = data as Partial<PartialData>;
  return stale === true || (Array.isArray(failed) && failed.length > 0);
}
