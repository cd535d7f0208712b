// The sidebar's navigation items and which one the current address belongs to.
import { AppRoutes } from '../../lib/routes';
import type { IconName } from '../../ui/icons';

export type NavKey = 'home' | 'tunnel' | 'domain' | 'store' | 'settings';

export const NAV_ITEMS: { key: NavKey; icon: IconName; label: string; path: string }[] = [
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
