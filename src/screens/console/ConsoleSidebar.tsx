// The console's sidebar: brand, navigation, settings with the update mark, and the account menu.
// The whole column moves the window; its controls stay clickable.
import { useContext, useState } from 'react';
import { useLocation, useNavigate, useNavigation } from 'react-router';
import { useBrowserHandoff } from '../../dialogs/BrowserHandoff';
import { useUpdate } from '../../dialogs/update/UpdateProvider';
import { ConsoleActionsContext } from '../../lib/console_actions';
import { AppRoutes } from '../../lib/routes';
import { Icon } from '../../ui/Icon';
import { Brand } from '../../ui/Logo';
import { Tip } from '../../ui/Tip';
import { AccountMenu } from './AccountMenu';
import { LogoutConfirmDialog } from './LogoutConfirmDialog';
import { NAV_ITEMS, nav_key_for_path } from './nav';
import { useAccountSummary } from './use_account_summary';

export function ConsoleSidebar() {
  const summary = useAccountSummary();
  const location = useLocation();
  const navigation = useNavigation();
  const navigate = useNavigate();
  const { hasUpdate } = useUpdate();
  const openHandoff = useBrowserHandoff();
  const { logout } = useContext(ConsoleActionsContext);
  const [confirmOpen, setConfirmOpen] = useState(false);

  const active = nav_key_for_path(navigation.location?.pathname ?? location.pathname);

  const go = (path: string) => {
    if (path !== location.pathname) navigate(path);
  };

  const item = (n: (typeof NAV_ITEMS)[number]) => (
    <button
      key={n.key}
      type="button"
      className={`mx-nav-item${active === n.key ? ' on' : ''}`}
      data-nav={n.key}
      aria-current={active === n.key ? 'page' : undefined}
      onClick={() => go(n.path)}
    >
      <Icon name={n.icon} stroke={active === n.key ? 2.2 : 1.7} />
      <span>{n.label}</span>
      {n.key === 'settings' && hasUpdate && (
        <Tip title="有可用更新">
          <i className="mx-update-dot" role="img" aria-label="有可用更新" />
        </Tip>
      )}
    </button>
  );

  return (
    <aside className="mx-sidebar" data-murvex-drag-region="">
      <div className="mx-titlebar-space" />
      <Brand />
      <nav className="mx-nav">{NAV_ITEMS.filter((n) => n.key !== 'settings').map(item)}</nav>
      <div className="mx-nav-bottom">
        {item(NAV_ITEMS[4])}
        <AccountMenu
          summary={summary}
          onDetails={() => go(AppRoutes.settings)}
          onRealname={() => openHandoff('realname')}
          onSettings={() => go(AppRoutes.settings)}
          onLogout={() => setConfirmOpen(true)}
        />
      </div>
      <LogoutConfirmDialog open={confirmOpen} onClose={() => setConfirmOpen(false)} onConfirm={logout} />
    </aside>
  );
}
