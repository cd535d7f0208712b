// The console window's data router over the address's hash.
import { createHashRouter, Navigate, type RouteObject } from 'react-router';
import { session_guard } from '../lib/session';
import {
  load_account_summary, load_domains_page, load_overview_page, load_store_page, load_tunnels_page, tunnel_detail_loader,
} from '../lib/loaders';
import { ConsoleLayout } from './ConsoleLayout';
import { DomainsScreen, OverviewScreen, SettingsScreen, StoreScreen, TunnelDetailScreen, TunnelListScreen } from './Placeholders';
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
      { index: true, loader: load_overview_page, element: <OverviewScreen /> },
      { path: 'tunnels', loader: load_tunnels_page, element: <TunnelListScreen /> },
      { path: 'tunnels/:id', loader: tunnel_detail_loader, element: <TunnelDetailScreen /> },
      { path: 'domains', loader: load_domains_page, element: <DomainsScreen /> },
      { path: 'store', loader: load_store_page, element: <StoreScreen /> },
      { path: 'settings', element: <SettingsScreen /> },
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
