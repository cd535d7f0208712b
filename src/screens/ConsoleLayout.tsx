// The console's frame: sidebar with navigation and the account menu, the handoff and update
// services, and the area where the current screen (or its loading spinner) shows.
import { Button, Modal } from 'antd';
import { useContext, useEffect, useRef, useState } from 'react';
import { Outlet, useLocation, useNavigate, useNavigation, useRouteLoaderData } from 'react-router';
import { autostart_tunnels_once } from '../lib/tunnels/start';
import { TIER_BADGES } from '../lib/tiers';
import type { AccountSummary } from '../lib/view_models';
import { UpdateProvider, useUpdate } from '../lib/update/UpdateProvider';
import { Avatar } from '../ui/Avatar';
import { BrowserHandoffProvider, useBrowserHandoff } from '../ui/BrowserHandoff';
import { DragStrip } from '../ui/DragStrip';
import { Icon } from '../ui/Icon';
import { Brand } from '../ui/Logo';
import { CenterSpinner } from '../ui/Spinner';
import { ConsoleActionsContext } from './console_actions';
import { AppRoutes } from './routes';

type NavKey = 'home' | 'tunnel' | 'domain' | 'store' | 'settings';

export const NAV_ITEMS: { key: NavKey; icon: string; label: string; path: string }[] = [
  { key: 'home', icon: 'home', label: '首页', path: AppRoutes.home },
  { key: 'tunnel', icon: 'server', label: '隧道', path: AppRoutes.tunnels },
  { key: 'domain', icon: 'globe', label: '域名', path: AppRoutes.domain },
  { key: 'store', icon: 'store', label: '商店', path: AppRoutes.store },
  { key: 'settings', icon: 'settings', label: '设置', path: AppRoutes.settings },
];

export function nav_key_for_path(path: string): NavKey {
  if (path.startsWith('/tunnels')) return 'tunnel';
  if (path.startsWith('/domains')) return 'domain';
  if (path.startsWith('/store')) return 'store';
  if (path.startsWith('/settings')) return 'settings';
  return 'home';
}

export function LogoutConfirmDialog({ open, onCancel, onConfirm }: { open: boolean; onCancel: () => void; onConfirm: () => void }) {
  return (
    <Modal
      open={open}
      title="确认退出登录？"
      onCancel={onCancel}
      centered
      width={380}
      footer={
        <>
          <Button onClick={onCancel}>取消</Button>
          <Button danger type="primary" onClick={onConfirm}>
            退出登录
          </Button>
        </>
      }
    >
      <p>退出后本机运行中的隧道将全部停止，需重新登录后再启动。</p>
    </Modal>
  );
}

function AccountIdentity({ summary }: { summary: AccountSummary | undefined }) {
  return (
    <>
      <Avatar src={summary?.avatar} size={34} />
      <span className="mx-acct-text">
        <span className="mx-acct-phone">{summary?.phone ?? '未登录'}</span>
        <span className="mx-acct-plan">
          <img src={summary?.badge ?? TIER_BADGES.Nimbo} alt="" width={14} height={14} />
          {summary?.planLabel ?? '未订阅套餐'}
        </span>
      </span>
    </>
  );
}

function ConsoleSidebar() {
  const summary = useRouteLoaderData('console') as AccountSummary | undefined;
  const location = useLocation();
  const navigation = useNavigation();
  const navigate = useNavigate();
  const { hasUpdate } = useUpdate();
  const openHandoff = useBrowserHandoff();
  const { logout } = useContext(ConsoleActionsContext);
  const [menuOpen, setMenuOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);

  const active = nav_key_for_path(navigation.location?.pathname ?? location.pathname);

  useEffect(() => {
    if (!menuOpen) return;
    const onDown = (e: MouseEvent) => {
      if (menuRef.current && !menuRef.current.contains(e.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [menuOpen]);

  const go = (path: string) => {
    if (path !== location.pathname) navigate(path);
  };
  const act = (fn: () => void) => () => {
    setMenuOpen(false);
    fn();
  };

  const item = (n: (typeof NAV_ITEMS)[number]) => (
    <button key={n.key} type="button" className={`mx-nav-item${active === n.key ? ' on' : ''}`} data-nav={n.key} aria-current={active === n.key ? 'page' : undefined} onClick={() => go(n.path)}>
      <Icon name={n.icon} stroke={active === n.key ? 2.2 : 1.7} />
      <span>{n.label}</span>
      {n.key === 'settings' && hasUpdate && <i className="mx-update-dot" title="有可用更新" />}
    </button>
  );

  return (
    <aside className="mx-sidebar" data-murvex-drag-region="">
      <div className="mx-titlebar-space" />
      <Brand />
      <nav className="mx-nav">{NAV_ITEMS.filter((n) => n.key !== 'settings').map(item)}</nav>
      <div className="mx-nav-bottom">
        {item(NAV_ITEMS[4])}
        <div className="mx-acct-wrap" ref={menuRef}>
          {menuOpen && (
            <div className="mx-acct-menu" role="menu">
              <div className="mx-acct-menu-id">
                <AccountIdentity summary={summary} />
              </div>
              <hr />
              <button type="button" role="menuitem" onClick={act(() => go(AppRoutes.settings))}>账号详情</button>
              {summary?.verified ? (
                <div className="mx-acct-menu-static" role="menuitem" aria-disabled="true">
                  实名认证 <span className="mx-verified"><Icon name="check" size={14} />已认证</span>
                </div>
              ) : (
                <button type="button" role="menuitem" onClick={act(() => openHandoff('realname'))}>实名认证</button>
              )}
              <button type="button" role="menuitem" onClick={act(() => go(AppRoutes.settings))}>设置</button>
              <hr />
              <button type="button" role="menuitem" className="danger" onClick={act(() => setConfirmOpen(true))}>退出登录</button>
            </div>
          )}
          <button type="button" className="mx-acct-btn" title="账号" onClick={() => setMenuOpen((v) => !v)}>
            <AccountIdentity summary={summary} />
            <Icon name="chevD" size={14} style={{ transform: menuOpen ? 'rotate(180deg)' : undefined, transition: 'transform .2s' }} />
          </button>
        </div>
      </div>
      <LogoutConfirmDialog
        open={confirmOpen}
        onCancel={() => setConfirmOpen(false)}
        onConfirm={() => {
          setConfirmOpen(false);
          void logout();
        }}
      />
    </aside>
  );
}

export function ConsoleLayout() {
  const navigation = useNavigation();
  useEffect(() => {
    void autostart_tunnels_once();
  }, []);
  return (
    <BrowserHandoffProvider>
      <UpdateProvider>
        <div className="mx-console mx-win">
          <DragStrip />
          <div className="mx-console-body">
            <ConsoleSidebar />
            <main className="mx-main">{navigation.state === 'loading' ? <CenterSpinner /> : <Outlet />}</main>
          </div>
        </div>
      </UpdateProvider>
    </BrowserHandoffProvider>
  );
}
