// The mark of stale data: while data shown in the window (the screen's, or the console frame's
// such as the account in the sidebar) are kept from an earlier load because a later one failed, it
// says so and what failed, and offers "重试". It only shows: the console frame retries by itself
// (../lib/hooks/use_retry_stale.ts), and a load that succeeds takes the mark away.
import { Button } from 'antd';
import { useBusyGuard } from '../lib/hooks/use_busy_guard';
import { useRevalidate } from '../lib/hooks/use_revalidate';
import { useShownMarks } from '../lib/shown_data';
import { Icon } from './Icon';

export function StaleNotice() {
  const { stale } = useShownMarks();
  const revalidate = useRevalidate();
  const retrying = useBusyGuard();

  if (stale.length === 0) return null;
  const reason = stale.find((d) => d.staleReason)?.staleReason;
  return (
    <div className="mx-stale" role="status" data-testid="stale-notice">
      <Icon name="info" size={16} className="mx-stale-icon" />
      <span className="mx-stale-text">
        <b>数据刷新失败，正在重试…</b>
        {reason && <bdi className="mx-stale-why">{reason}</bdi>}
        <span className="mx-stale-note">当前显示的是此前加载的数据</span>
      </span>
      <Button size="small" loading={retrying.busy} onClick={() => void retrying.run(() => revalidate().catch(() => false))}>
        重试
      </Button>
    </div>
  );
}
