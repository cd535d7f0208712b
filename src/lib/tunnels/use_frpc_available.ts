// Whether the frpc core component can run, asked of the host when the caller mounts and again
// whenever the trigger changes.
import { useEffect, useState } from 'react';
import { inShell } from '../host';
import { host } from '../host/commands';

/**
 * undefined while the question is pending (and outside the shell), then the host's answer; a
 * failing call counts as available, so only an answer of false is a fault.
 */
export function useFrpcAvailable(trigger?: unknown): boolean | undefined {
  const [available, setAvailable] = useState<boolean | undefined>(undefined);
  useEffect(() => {
    if (!inShell()) return;
    let live = true;
    setAvailable(undefined);
    host.frpc_available().then(
      (answer) => live && setAvailable(answer !== false),
      () => live && setAvailable(true),
    );
    return () => {
      live = false;
    };
  }, [trigger]);
  return available;
}
