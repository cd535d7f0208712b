// The mark of a screen whose data are kept from an earlier load because a later one failed: it says
// so and what failed, offers "重试", and loads the screen again by itself now and then until a load
// succeeds (which takes the mark away).
import { Button } from 'antd';
import { useEffect } from 'react';
import type { PartialData } from '../lib/api/load';
import { useBusyGuard } from '../lib/hooks/use_busy_guard';
import { useRevalidate } from '../lib/hooks/use_revalidate';
import { Icon } from './Icon';

/** A failed load (the data shown are kept) is tried again this much later, until one succeeds. */
export const RETRY_AFTER_FAILED_RELOAD_MS = 5000;

export function StaleNotice({ data }: { data: PartialData }) {
  const revalidate = useRevalidate();
  const retrying = useBusyGuard();

  // Each failed load gives new data, marked again, and so sets the next timer.
  useEffect(() => {
    if (!data.stale) return;
    const timer = setTimeout(() => void revalidate().catch(() => {}), RETRY_AFTER_FAILED_RELOAD_MS);
    return () => clearTimeout(timer);
  }, [data, revalidate]);

  if (!data.stale) return null;
  return (
    <div className="mx-stale" role="status" data-testid="stale-notice">
      <Icon name="info" size={16} className="mx-stale-icon" />
      <span className="mx-stale-text">
        <b>数据刷新失败，正在重试…</b>
        {data.staleReason && <bdi className="mx-stale-why">{data.staleReason}</bdi>}
        <span className="mx-stale-note">当前显示的是此前加载的数据</span>
      </span>
      <Button size="small" loading={retrying.busy} onClick={() => void retrying.run(() => revalidate().catch(() => false))}>
        重试
      </Button>
    </div>
  );
}
