// "通用": appearance, start at login and what the window's close button does. A host setting shows
// its new value at once and falls back, with an error toast, when the host refuses it.
import { Select, Switch } from 'antd';
import { host } from '../../lib/host/commands';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { set_theme_mode, useThemeMode, type ThemeMode } from '../../lib/theme';
import { toast } from '../../lib/toast';
import { SettingRow, SettingSection } from './SettingRow';
import type { HostSettings } from './use_host_settings';

export const THEME_MODE_LABELS: Record<ThemeMode, string> = { light: '浅色模式', dark: '深色模式', system: '跟随系统' };
export const CLOSE_ACTION_LABELS = { tray: '最小化到菜单栏', quit: '退出 Murvex' } as const;
type CloseAction = keyof typeof CLOSE_ACTION_LABELS;

/** Any close action other than "quit" keeps the application in the tray. */
export const close_action_of = (text: string): CloseAction => (text === 'quit' ? 'quit' : 'tray');

const THEME_OPTIONS = (Object.keys(THEME_MODE_LABELS) as ThemeMode[]).map((value) => ({ value, label: THEME_MODE_LABELS[value] }));
const CLOSE_OPTIONS = (Object.keys(CLOSE_ACTION_LABELS) as CloseAction[]).map((value) => ({ value, label: CLOSE_ACTION_LABELS[value] }));

interface Props {
  values: HostSettings;
  patch: (change: Partial<HostSettings>) => void;
}

export function GeneralSection({ values, patch }: Props) {
  const mode = useThemeMode();
  const keep = useDropLate();
  const loginGuard = useBusyGuard();
  const closeGuard = useBusyGuard();

  const setLoginItem = (on: boolean) =>
    loginGuard.run(async () => {
      const before = values.loginItem;
      patch({ loginItem: on });
      try {
        await keep(host.app_autostart_set(on));
      } catch {
        patch({ loginItem: before });
        toast().error('设置开机自启失败');
      }
    });

  const setCloseAction = (closeAction: CloseAction) =>
    closeGuard.run(async () => {
      const before = values.prefs;
      if (!before) return;
      patch({ prefs: { ...before, closeAction } });
      try {
        await keep(host.app_prefs_set({ closeAction }));
      } catch {
        patch({ prefs: before });
        toast().error('设置失败');
      }
    });

  return (
    <SettingSection title="通用">
      <SettingRow row="theme" title="外观" desc="浅色 / 深色，或跟随系统自动切换">
        <Select<ThemeMode>
          className="st-picker"
          value={mode}
          options={THEME_OPTIONS}
          onChange={set_theme_mode}
          popupMatchSelectWidth={false}
        />
      </SettingRow>
      <SettingRow row="autostart" title="开机自启动" desc="登录系统后自动启动 Murvex，在后台保持隧道连接">
        <Switch
          aria-label="开机自启动"
          checked={values.loginItem === true}
          disabled={values.loginItem === undefined}
          loading={loginGuard.busy}
          onChange={(on) => void setLoginItem(on)}
        />
      </SettingRow>
      <SettingRow row="close-action" title="点击关闭按钮时">
        <Select<CloseAction>
          className="st-picker"
          aria-label="点击关闭按钮时"
          value={values.prefs ? close_action_of(values.prefs.closeAction) : undefined}
          placeholder="…"
          disabled={!values.prefs || closeGuard.busy}
          options={CLOSE_OPTIONS}
          onChange={(v) => void setCloseAction(v)}
          popupMatchSelectWidth={false}
        />
      </SettingRow>
    </SettingSection>
  );
}
