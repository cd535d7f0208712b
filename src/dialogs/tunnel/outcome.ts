// The outcome of a change sent to the service, as the dialogs report it.
import { api_outcome } from '../../lib/api/outcome';
import type { ApiEnvelope } from '../../lib/api/records';
import { toast } from '../../lib/toast';

export interface Outcome {
  ok: boolean;
  /** The service's message of a refusal; empty for a success, a failed request or a reply without one. */
  msg: string;
}

/** Code 10000 is a success; any other code, a reply that is no envelope and a failed request are not. */
export async function reply_outcome(call: Promise<ApiEnvelope<unknown>>): Promise<Outcome> {
  const outcome = await api_outcome(call);
  return { ok: outcome.kind === 'ok', msg: outcome.kind === 'refused' ? outcome.msg : '' };
}

/** The error toast of a failure: the service's message, else the dialog's own text. */
export function report_failure(outcome: Outcome, fallback: string): void {
  toast().error(outcome.msg || fallback);
}
