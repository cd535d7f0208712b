// "我的订阅": the plan's tier badge, name and expiry, the days left and the way to renew.
import { Button } from 'antd';
import { useBrowserHandoff } from '../../dialogs/BrowserHandoff';
import { open_dashboard } from '../../lib/dashboard';
import { TIER_BADGES } from '../../lib/tiers';
import { CutText } from '../../ui/Tip';
import type { OverviewPageData } from './loader';

export function SubscriptionCard({ plan }: { plan: OverviewPageData['plan'] }) {
  const openHandoff = useBrowserHandoff();
  return (
    <section className="ov-card ov-plan" data-panel="plan">
      <header className="ov-card-head">
        <h2>我的订阅</h2>
        <button type="button" className="ov-link" onClick={() => void open_dashboard('/purchase/plan', '已在浏览器中打开订阅详情')}>
          详情
        </button>
      </header>
      <div className="ov-plan-id">
        <img src={TIER_BADGES[plan.tier]} alt={plan.tier} width={40} height={40} />
        <div className="ov-plan-text">
          <CutText className="ov-plan-name" text={plan.label} />
          <span className="ov-plan-expiry">{plan.expireText}</span>
        </div>
      </div>
      <div className="ov-plan-foot">
        <div>
          <span className="ov-stat-label">订阅有效期剩余</span>
          <span className="ov-plan-days">
            <b>{plan.hasPlan ? plan.daysLeft : 0}</b>天
          </span>
        </div>
        <Button type="primary" onClick={() => openHandoff('renew')}>
          续费
        </Button>
      </div>
    </section>
  );
}
