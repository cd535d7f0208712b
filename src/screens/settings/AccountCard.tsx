// The account at the top of the settings screen; a press opens the plan page of the dashboard.
// Without the account's record it says so and offers to read it again.
import { Button } from 'antd';
import { open_dashboard } from '../../lib/dashboard';
import type { Refresh } from '../../lib/hooks/use_refresh';
import type { AccountSummary } from '../../lib/view_models';
import { Avatar } from '../../ui/Avatar';
import { Icon } from '../../ui/Icon';

function AccountUnavailable({ busy, refresh }: Refresh) {
  return (
    <div className="st-account st-account-failed" data-row="account" data-degraded="">
      <Avatar size={48} ring />
      <span className="st-account-text">
        <b className="st-account-phone">账号信息加载失败</b>
        <span className="st-account-plan">
          <span>请检查网络后重试</span>
        </span>
      </span>
      <Button loading={busy} onClick={refresh}>
        重试
      </Button>
    </div>
  );
}

export function AccountCard({ summary, refreshing }: { summary: AccountSummary; refreshing: Refresh }) {
  if (!summary.known) return <AccountUnavailable {...refreshing} />;
  return (
    <button
      type="button"
      className="st-account"
      data-row="account"
      onClick={() => void open_dashboard('/purchase/plan', '已在浏览器打开订阅管理')}
    >
      <Avatar src={summary.avatar} size={48} ring />
      <span className="st-account-text">
        <b className="st-account-phone" title={summary.phone}>
          {summary.phone}
        </b>
        <span className="st-account-plan">
          <img src={summary.badge} alt={summary.tier} width={16} height={16} />
          <span>
            {summary.planLabel}
            {summary.expireText ? ` · 订阅至 ${summary.expireText}` : ''}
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
