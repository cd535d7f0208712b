// "账号与安全": real-name verification, refreshing the account data, and the bound phone. Without
// the account's record the verification is shown as unknown ("—"), never as missing.
import { Button } from 'antd';
import { useBrowserHandoff } from '../../dialogs/BrowserHandoff';
import type { Refresh } from '../../lib/hooks/use_refresh';
import type { AccountSummary } from '../../lib/view_models';
import { Icon } from '../../ui/Icon';
import { SettingRow, SettingSection } from './SettingRow';

function RealNameRow({ summary }: { summary: AccountSummary }) {
  const openHandoff = useBrowserHandoff();
  if (!summary.known) {
    return (
      <SettingRow row="realname" title="实名认证">
        <span className="st-value">—</span>
      </SettingRow>
    );
  }
  if (summary.verified) {
    return (
      <SettingRow row="realname" title="实名认证" desc="已完成实名认证，可正常创建与使用隧道">
        <span className="mx-verified">
          <Icon name="check" size={14} />
          已认证
        </span>
      </SettingRow>
    );
  }
  return (
    <SettingRow
      row="realname"
      title="实名认证"
      desc="依据监管要求，使用穿透服务需完成实名（在控制台办理）"
      onClick={() => openHandoff('realname')}
    >
      <Icon name="chevR" size={16} color="var(--mx-sub)" />
    </SettingRow>
  );
}

export function AccountSection({ summary, refreshing }: { summary: AccountSummary; refreshing: Refresh }) {
  const { busy, refresh } = refreshing;
  return (
    <SettingSection title="账号与安全">
      <RealNameRow summary={summary} />
      <SettingRow row="refresh" title="刷新状态" desc="网页端购买 / 续费后未同步时，点此刷新订阅与账号信息">
        <Button loading={busy} onClick={refresh}>
          刷新
        </Button>
      </SettingRow>
      <SettingRow row="phone" title="绑定手机">
        <span className="st-value">{summary.phone}</span>
      </SettingRow>
    </SettingSection>
  );
}
