// A refresh the user asks for: the current routes' data read again, one refresh at a time, and a
// toast that says whether every call succeeded (the data shown stays when one did not).
import { toast } from '../toast';
import { useBusyGuard } from './use_busy_guard';
import { useDropLate } from './use_drop_late';
import { useRevalidate } from './use_revalidate';

export function useRefresh(doneText: string): { busy: boolean; refresh: () => void } {
  const revalidate = useRevalidate();
  const keep = useDropLate();
  const { busy, run } = useBusyGuard();
  const refresh = () =>
    void run(async () => {
      let refreshed = false;
      try {
        refreshed = await keep(revalidate());
      } catch (e) {
        console.error('refresh failed', e);
      }
      if (refreshed) toast().success(doneText);
      else toast().error('刷新失败，请稍后重试');
    });
  return { busy, refresh };
}
