// The application's and the account's settings. No loader of its own: the account summary comes
// from the console route (its parts degrade alone when the account could not be read), the host's
// values are asked for when the screen opens.
import { Button } from 'antd';
import { useContext, useState } from 'react';
import { ConsoleActionsContext } from '../../lib/console_actions';
import { useRefresh } from '../../lib/hooks/use_refresh';
import { platform_label } from '../../lib/platform';
import { ScreenHeader } from '../../ui/ScreenHeader';
import { StaleNotice } from '../../ui/StaleNotice';
import { LogoutConfirmDialog } from '../console/LogoutConfirmDialog';
import { useAccountSummary } from '../console/use_account_summary';
import { AccountCard } from './AccountCard';
import { AccountSection } from './AccountSection';
import { core_component_row } from './core_component';
import { GeneralSection } from './GeneralSection';
import { LogsSection } from './LogsSection';
import { SettingRow, SettingSection } from './SettingRow';
import { UpdateCheckRow } from './UpdateCheckRow';
import { useHostSettings } from './use_host_settings';
import './settings.css';

export function SettingsScreen() {
  const summary = useAccountSummary();
  // One refresh of the account for the card's retry and the section's "刷新".
  const refreshing = useRefresh('账号状态已刷新');
  const { logout } = useContext(ConsoleActionsContext);
  const [values, patch] = useHostSettings();
  const [confirmLogout, setConfirmLogout] = useState(false);
  const platform = platform_label(values.platform);
  const version = values.version ? `v${values.version}` : null;
  const core = core_component_row(values.core, platform);

  return (
    <div className="mx-screen" data-screen="settings">
      <ScreenHeader title="设置" />
      <div className="mx-screen-body st-body">
        <StaleNotice />
        <AccountCard summary={summary} refreshing={refreshing} />
        <AccountSection summary={summary} refreshing={refreshing} />
        <GeneralSection values={values} patch={patch} />
        <LogsSection usage={values.usage} patch={patch} />
        <SettingSection title="关于">
          <SettingRow row="version" title="当前版本" desc={`Murvex for ${platform}`}>
            <span className="st-value">{version ?? '—'}</span>
          </SettingRow>
          <SettingRow row="core" title="核心组件" desc={core.description}>
            <span className="st-value">{core.value}</span>
          </SettingRow>
          <UpdateCheckRow />
        </SettingSection>
        <Button danger block size="large" className="st-logout" onClick={() => setConfirmLogout(true)}>
          退出登录
        </Button>
        <div className="st-foot">
          Murvex for {platform}
          {version && ` · ${version}`}
        </div>
      </div>
      <LogoutConfirmDialog open={confirmLogout} onClose={() => setConfirmLogout(false)} onConfirm={logout} />
    </div>
  );
}
