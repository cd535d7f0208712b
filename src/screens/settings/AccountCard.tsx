// The account at the top of the settings screen; a press opens the plan page of the dashboard.
import { open_dashboard } from '../../lib/dashboard';
import { TIER_BADGES } from '../../lib/tiers';
import type { AccountSummary } from '../../lib/view_models';
import { Avatar } from '../../ui/Avatar';
import { Icon } from '../../ui/Icon';

export function AccountCard({ summary }: { summary: AccountSummary | undefined }) {
  const plan = summary?.planLabel || '未订阅套餐';
  return (
    <button
      type="button"
      className="st-account"
      data-row="account"
      onClick={() => void open_dashboard('/purchase/plan', '已在浏览器打开订阅管理')}
    >
      <Avatar src={summary?.avatar} size={48} ring />
      <span className="st-account-text">
        <b className="st-account-phone">{summary?.phone ?? '未登录'}</b>
        <span className="st-account-plan">
          <img src={summary?.badge ?? TIER_BADGES.Nimbo} alt={summary?.tier ?? 'Nimbo'} width={16} height={16} />
          <span>
            {plan}
            {summary?.expireText ? ` · 订阅至 ${summary.expireText}` : ''}
          </span>
        </span>
      </span>
      <span className="st-account-go">
        订阅管理
        <Icon name="chevR" size={14} />
      </span>
    </button>
  );
}
