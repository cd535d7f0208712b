// How a domain dialog reports its request: the success toast and what follows (reload, close),
// or the service's message, else the dialog's own failure text.
import { refusal_text, type ApiOutcome } from '../../lib/api/outcome';
import { toast } from '../../lib/toast';

export function report_change(outcome: ApiOutcome<unknown>, success: string, failure: string, then: () => void): void {
  if (outcome.kind === 'ok') {
    toast().success(success);
    then();
  } else {
    toast().error(refusal_text(outcome, failure));
  }
}
