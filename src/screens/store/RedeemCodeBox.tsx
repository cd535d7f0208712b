// Redeems a gift card or redeem code: the code is looked up first, and what it grants is confirmed
// before the code itself is redeemed.
import { Button, Input } from 'antd';
import { useState } from 'react';
import { ConfirmDialog } from '../../dialogs/ConfirmDialog';
import { preview_gift_card, redeem_gift_card } from '../../lib/api/endpoints';
import { api_outcome, refusal_text } from '../../lib/api/outcome';
import { fields, text } from '../../lib/api/read';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { useRevalidate } from '../../lib/hooks/use_revalidate';
import { useShownTarget } from '../../lib/hooks/use_shown_target';
import { toast } from '../../lib/toast';
import { Icon } from '../../ui/Icon';

const NO_REPLY = '网络异常，请稍后重试';

/** A looked-up code and what it grants. */
interface Grant {
  code: string;
  name: string;
}

const grant_name = (data: unknown) => text(fields(data)?.card_type_name);

export function RedeemCodeBox() {
  const [code, setCode] = useState('');
  const [grant, setGrant] = useState<Grant | null>(null);
  const shown = useShownTarget(grant);
  const lookup = useBusyGuard();
  const keep = useDropLate();
  const revalidate = useRevalidate();

  const activate = () => {
    const number = code.trim();
    if (!number) {
      toast().warning('请输入兑换码');
      return;
    }
    void lookup.run(async () => {
      const outcome = await keep(api_outcome(preview_gift_card(number)));
      if (outcome.kind === 'ok') setGrant({ code: number, name: grant_name(outcome.data) });
      else toast().error(outcome.kind === 'no-reply' ? NO_REPLY : refusal_text(outcome, '兑换码无效'));
    });
  };

  // Redeems the code that was looked up, whatever the input holds by now.
  const redeem = async ({ code: number }: Grant) => {
    const outcome = await keep(api_outcome(redeem_gift_card(number)));
    if (outcome.kind === 'ok') {
      toast().success('兑换成功，权益已到账');
      setCode('');
      revalidate().catch((e) => console.error('store reload failed', e));
    } else {
      toast().error(outcome.kind === 'no-reply' ? NO_REPLY : refusal_text(outcome, '兑换失败'));
    }
  };

  return (
    <section className="mx-store-panel mx-redeem" aria-label="兑换码 / 礼品卡">
      <span className="mx-redeem-icon">
        <Icon name="gift" size={22} color="var(--mx-blue)" />
      </span>
      <div className="mx-redeem-text">
        <div className="mx-redeem-title">兑换码 / 礼品卡</div>
        <div className="mx-redeem-line">输入兑换码或礼品卡，激活后权益自动到账</div>
      </div>
      <Input
        className="mx-redeem-input"
        value={code}
        placeholder="输入兑换码"
        aria-label="兑换码"
        disabled={lookup.busy}
        onChange={(e) => setCode(e.target.value)}
        onPressEnter={activate}
      />
      <Button type="primary" loading={lookup.busy} onClick={activate}>
        激活
      </Button>
      <ConfirmDialog
        open={grant !== null}
        title="确认兑换"
        body={<>您确认要兑换「{shown?.name}」吗？</>}
        confirmText="确认兑换"
        onConfirm={() => (grant ? redeem(grant) : undefined)}
        // Closes only the confirmation it was given: a newer look-up's stays open.
        onClose={() => setGrant((g) => (g === grant ? null : g))}
      />
    </section>
  );
}
