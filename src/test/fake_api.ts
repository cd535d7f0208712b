// The service as unit tests see it through the fake bridge: replies by path.
import type { FakeIpc } from './fake_ipc';

export type Reply = () => { status: number; body: string };
export type Routes = Record<string, Reply>;

/** A successful envelope with this data. */
export const ok =
  (data: unknown): Reply =>
  () => ({ status: 200, body: JSON.stringify({ code: 10000, msg: 'ok', data }) });

/** An api_request handler answering from `routes` (read at each call); unknown paths fail like an offline host. */
export function api_handler(routes: Routes) {
  return (a: { url: string }) => {
    const reply = routes[new URL(a.url).pathname];
    if (!reply) throw '请求失败：offline';
    return reply();
  };
}

/** The api_request calls made for one path. */
export const requests = (ipc: FakeIpc, path: string) =>
  ipc.calls.filter((c) => c.cmd === 'api_request' && new URL(c.args.url).pathname === path);
