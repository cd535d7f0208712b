// The request of a dialog's form: one at a time, the frame locked while it runs, the answer kept.
import { useBusyGuard } from '../lib/hooks/use_busy_guard';
import { useDropLate } from '../lib/hooks/use_drop_late';

export interface DialogRequest {
  /** True while the request runs: pass it to DialogFrame's `busy`, which refuses every way of closing. */
  busy: boolean;
  /**
   * Runs `action` unless a request runs already. `keep` wraps the call whose answer the action
   * awaits: the answer arrives as long as the form is mounted, which it is until its screen goes
   * (the dialog cannot be closed meanwhile); after that nothing following the await runs.
   */
  send(action: (keep: <T>(p: Promise<T>) => Promise<T>) => Promise<void>): Promise<void>;
}

/** For a form mounted once per opening of its dialog. */
export function useDialogRequest(): DialogRequest {
  const { busy, run } = useBusyGuard();
  const keep = useDropLate();
  return {
    busy,
    send: async (action) => {
      await run(() => action(keep));
    },
  };
}
