// A refresh the user asks for: the current routes' data read again, one refresh at a time, and a
// toast that says whether every call succeeded (the data shown stays when one did not).
import { toast } from '../toast';
import { useBusyGuard } from './use_busy_guard';
import { useDropLate } from './use_drop_late';
import { useRevalidate } from './use_revalidate';

/** Whether `read` resolved to true; a rejection counts as false. */
async function succeeded(read: () => Promise<boolean>): Promise<boolean> {
  try {
    return await read();
  } catch (e) {
    console.error('refresh failed', e);
    return false;
  }
}

export interface Refresh {
  /** True while a refresh runs; for the busy look of its buttons. */
  busy: boolean;
  refresh: () => void;
}

const nothing_else = async () => true;

/**
 * `also` is a further read that runs alongside the routes' (a screen's own data from elsewhere);
 * the refresh succeeds only when it resolves to true too. Nothing is shown for a refresh that ends
 * after its screen has gone.
 */
export function useRefresh(doneText: string, also: () => Promise<boolean> = nothing_else): Refresh {
  const revalidate = useRevalidate();
  const keep = useDropLate();
  const { busy, run } = useBusyGuard();
  const refresh = () =>
    void run(async () => {
      const outcomes = await keep(Promise.all([succeeded(revalidate), succeeded(also)]));
      if (outcomes.every(Boolean)) toast().success(doneText);
      else toast().error('刷新失败，请稍后重试');
    });
  return { busy, refresh };
}
