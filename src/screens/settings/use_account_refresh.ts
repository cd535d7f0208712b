// Reading the account again (all the console's data), with a toast that says whether it worked.
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { useRevalidate } from '../../lib/hooks/use_revalidate';
import { toast } from '../../lib/toast';

export function useAccountRefresh(): { busy: boolean; refresh: () => void } {
  const revalidate = useRevalidate();
  const keep = useDropLate();
  const { busy, run } = useBusyGuard();
  const refresh = () =>
    void run(async () => {
      let refreshed = false;
      try {
        refreshed = await keep(revalidate());
      } catch (e) {
        console.error('account refresh failed', e);
      }
      if (refreshed) toast().success('账号状态已刷新');
      else toast().error('刷新失败，请稍后重试');
    });
  return { busy, refresh };
}
