// Whether the core component (frpc) is in place, asked of the host when the screen opens and again
// whenever `trigger` changes: undefined while the answer is pending, then the answer; a failed call
// counts as available, so that only a plain "no" raises a fault.
import { useEffect, useState } from 'react';
import { inShell } from '../host';
import { host } from '../host/commands';

export function useFrpcAvailable(trigger?: unknown): boolean | undefined {
  const [answer, setAnswer] = useState<{ trigger: unknown; value: boolean } | null>(null);

  useEffect(() => {
    if (!inShell()) return;
    let live = true;
    host.frpc_available().then(
      (value) => live && setAnswer({ trigger, value: value !== false }),
      () => live && setAnswer({ trigger, value: true }),
    );
    return () => {
      live = false;
    };
  }, [trigger]);

  // An answer for an earlier trigger is not the answer to the current one.
  return answer && Object.is(answer.trigger, trigger) ? answer.value : undefined;
}
