// The console window's data router over the address's hash. Each screen's code loads when its route
// is first opened, beside its loader's data.
import { createHashRouter, Navigate, type RouteObject } from 'react-router';
import { session_guard } from '../lib/session';
import {
  load_account_summary, load_domains_page, load_overview_page, load_store_page, load_tunnels_page, tunnel_detail_loader,
} from '../lib/loaders';
import { ConsoleLayout } from './ConsoleLayout';
type Screens = typeof import('./Placeholders');

const screen = (name: keyof Screens) => ({ Component: async () => (await import('./Placeholders'))[name] });
import { CenterSpinner } from '../ui/Spinner';

export const console_routes: RouteObject[] = [
  {
    id: 'console',
    path: '/',
    middleware: [session_guard],
    loader: load_account_summary,
    element: <ConsoleLayout />,
    errorElement: <CenterSpinner full />,
    hydrateFallbackElement: <CenterSpinner full />,
    children: [
      { index: true, loader: load_overview_page, lazy: screen('OverviewScreen') },
      { path: 'tunnels', loader: load_tunnels_page, lazy: screen('TunnelListScreen') },
      { path: 'tunnels/:id', loader: tunnel_detail_loader, lazy: screen('TunnelDetailScreen') },
      { path: 'domains', loader: load_domains_page, lazy: screen('DomainsScreen') },
      { path: 'store', loader: load_store_page, lazy: screen('StoreScreen') },
      { path: 'settings', lazy: screen('SettingsScreen') },
      { path: '*', element: <Navigate to="/" replace /> },
    ],
  },
];

let router: ReturnType<typeof createHashRouter> | null = null;

/** Created once per page. */
export function console_router(): ReturnType<typeof createHashRouter> {
  router ??= createHashRouter(console_routes);
  return router;
}
