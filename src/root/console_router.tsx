// The console window's data router over the address's hash. Each screen is a route module of its
// own folder (loader and component), loaded when its route is first opened. Every
// screen route has its own error element, shown in the content pane beside the sidebar; the
// console root's error element (the session guard refusing) is the full-window spinner.
import { createHashRouter, Navigate, type RouteObject } from 'react-router';
import { session_guard } from '../lib/session';
import { load_console_data } from '../screens/console/loader';
import { ConsoleLayout } from '../screens/console/ConsoleLayout';
import { ScreenError } from '../screens/console/ScreenError';
import { CenterSpinner } from '../ui/Spinner';

const screen_error = <ScreenError />;

export const console_routes: RouteObject[] = [
  {
    id: 'console',
    path: '/',
    middleware: [session_guard],
    loader: load_console_data,
    element: <ConsoleLayout />,
    errorElement: <CenterSpinner full />,
    hydrateFallbackElement: <CenterSpinner full />,
    children: [
      { index: true, errorElement: screen_error, lazy: () => import('../screens/overview/route') },
      { path: 'tunnels', errorElement: screen_error, lazy: () => import('../screens/tunnels/route') },
      { path: 'tunnels/:id', errorElement: screen_error, lazy: () => import('../screens/tunnel_detail/route') },
      { path: 'domains', errorElement: screen_error, lazy: () => import('../screens/domains/route') },
      { path: 'store', errorElement: screen_error, lazy: () => import('../screens/store/route') },
      { path: 'settings', errorElement: screen_error, lazy: () => import('../screens/settings/route') },
      { path: '*', errorElement: screen_error, element: <Navigate to="/" replace /> },
    ],
  },
];

let router: ReturnType<typeof createHashRouter> | null = null;

/** Created once per page. */
export function console_router(): ReturnType<typeof createHashRouter> {
  router ??= createHashRouter(console_routes);
  return router;
}
