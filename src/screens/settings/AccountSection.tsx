// "账号与安全": real-name verification, refreshing the account data, and the bound phone.
import { Button } from 'antd';
import { useBrowserHandoff } from '../../dialogs/BrowserHandoff';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { useRevalidate } from '../../lib/hooks/use_revalidate';
import { toast } from '../../lib/toast';
import type { AccountSummary } from '../../lib/view_models';
import { Icon } from '../../ui/Icon';
import { SettingRow, SettingSection } from './SettingRow';

export function AccountSection({ summary }: { summary: AccountSummary | undefined }) {
  const openHandoff = useBrowserHandoff();
  const revalidate = useRevalidate();
  const keep = useDropLate();
  const { busy, run } = useBusyGuard();

  const refresh = () =>
    run(async () => {
      let refreshed = false;
      try {
        refreshed = await keep(revalidate());
      } catch (e) {
        console.error('account refresh failed', e);
      }
      if (refreshed) toast().success('账号状态已刷新');
      else toast().error('刷新失败，请稍后重试');
    });

  return (
    <SettingSection title="账号与安全">
      {summary?.verified ? (
        <SettingRow row="realname" title="实名认证" desc="已完成实名认证，可正常创建与使用隧道">
          <span className="mx-verified">
            <Icon name="check" size={14} />
            已认证
          </span>
        </SettingRow>
      ) : (
        <SettingRow
          row="realname"
          title="实名认证"
          desc="依据监管要求，使用穿透服务需完成实名（在控制台办理）"
          onClick={() => openHandoff('realname')}
        >
          <Icon name="chevR" size={16} color="var(--mx-sub)" />
        </SettingRow>
      )}
      <SettingRow row="refresh" title="刷新状态" desc="网页端购买 / 续费后未同步时，点此刷新订阅与账号信息">
        <Button loading={busy} onClick={refresh}>
          刷新
        </Button>
      </SettingRow>
      <SettingRow row="phone" title="绑定手机">
        <span className="st-value">{summary?.phone ?? '—'}</span>
      </SettingRow>
    </SettingSection>
  );
}
