// The daily check-in in the overview's header: a calendar with a dot while today's check-in is
// pending, a tick once it is done. One check-in at a time, none while the route's data reload.
import { useRevalidator } from 'react-router';
import { check_in } from '../../lib/api/endpoints';
import { api_outcome, refusal_text } from '../../lib/api/outcome';
import { format_bytes, to_amount } from '../../lib/format';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { useRevalidate } from '../../lib/hooks/use_revalidate';
import { toast } from '../../lib/toast';
import { Icon } from '../../ui/Icon';
import { Tip } from '../../ui/Tip';

export function CheckInButton({ checkedIn }: { checkedIn: boolean }) {
  const { busy, run } = useBusyGuard();
  const keep = useDropLate();
  const revalidate = useRevalidate();
  const reloading = useRevalidator().state !== 'idle';

  const checkIn = () => {
    if (checkedIn || reloading) return;
    void run(async () => {
      const outcome = await keep(api_outcome(check_in()));
      if (outcome.kind === 'no-reply') {
        toast().error('签到失败，请稍后重试');
      } else if (outcome.kind === 'ok') {
        const reward = to_amount(outcome.data);
        toast().success(reward > 0 ? `签到成功，奖励 ${format_bytes(reward)} 流量` : '签到成功');
        await keep(revalidate()).catch(() => {});
      } else {
        toast().error(refusal_text(outcome, '签到失败'));
      }
    });
  };

  if (checkedIn) {
    return (
      <Tip title="今日已签到">
        <button type="button" className="ov-hbtn done" aria-label="今日已签到">
          <Icon name="check" size={17} />
        </button>
      </Tip>
    );
  }
  return (
    <Tip title="每日签到">
      <button type="button" className="ov-hbtn" aria-label="签到" aria-busy={busy} onClick={checkIn}>
        <Icon name="calCheck" size={17} />
        <i className="ov-hbtn-dot" />
      </button>
    </Tip>
  );
}
