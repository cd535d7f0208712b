// The service as unit tests see it through the fake bridge: replies by method and path.
import type { FakeIpc } from './fake_ipc';

export interface ApiRequestArgs {
  url: string;
  method?: string;
  body?: string | null;
  timeoutMs?: number;
}
export type HostReply = { status: number; body: string };
export type Reply = (args?: ApiRequestArgs) => HostReply | Promise<HostReply>;
/** Keyed "METHOD /path" or "/path" (any method); the first is tried first. */
export type Routes = Record<string, Reply>;

/** A successful envelope with this data. */
export const ok =
  (data: unknown): Reply =>
  () => ({ status: 200, body: JSON.stringify({ code: 10000, msg: 'ok', data }) });

/** The service's refusal: an envelope with another code and this message. */
export const refused =
  (msg: string, code = 40000): Reply =>
  () => ({ status: 200, body: JSON.stringify({ code, msg, data: null }) });

/** An api_request handler answering from `routes` (read at each call); unknown paths fail like an offline host. */
export function api_handler(routes: Routes) {
  return (a: ApiRequestArgs) => {
    const path = new URL(a.url).pathname;
    const reply = routes[`${a.method ?? 'GET'} ${path}`] ?? routes[path];
    if (!reply) throw '请求失败：offline';
    return reply(a);
  };
}

/** The api_request calls made for one path, and for one method when given. */
export const requests = (ipc: FakeIpc, path: string, method?: string) =>
  ipc.calls.filter(
    (c) => c.cmd === 'api_request' && new URL(c.args.url).pathname === path && (method === undefined || c.args.method === method),
  );
