// Addresses of the console's screens.
export const AppRoutes = { home: '/', tunnels: '/tunnels', domain: '/domains', store: '/store', settings: '/settings' } as const;

export function tunnel_path(id: string): string {
  return `/tunnels/${encodeURIComponent(id)}`;
}
