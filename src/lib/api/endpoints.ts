// Every call of the page to the service's API. Query values always travel as params, so the
// client's encoding applies. What the service answers may have any shape: readers of its data go
// through the adapters (./adapters.ts), so every reply's data is typed unknown here.
import { api } from './client';
import type { PortRelation } from './records';

const DOMAIN_ADD_TIMEOUT_MS = 30_000;

export const get_user_info = () => api().get<unknown>('/user/userInfo');
export const get_dash_chart = () => api().get<unknown>('/user/dashChart');
export const get_dash_data = () => api().get<unknown>('/user/dashData');
export const get_tunnel_list = () => api().get<unknown>('/user/tunnel/list');
export const get_able_nodes = () => api().get<unknown>('/user/node/able');
export const get_plans = () => api().get<unknown>('/user/planget');
export const get_node_view = () => api().get<unknown>('/user/tunnel/nodeView');
export const check_in = () => api().get<unknown>('/user/checkIn');
export const preview_gift_card = (card_number: string) =>
  api().get<unknown>('/user/financial/giftCard', { params: { card_number } });
export const redeem_gift_card = (card_number: string) => api().post<null>('/user/financial/giftCard', { card_number });
export const get_tunnel_detail = (tunnel_id: string) => api().get<unknown>('/user/tunnel/detail', { params: { tunnel_id } });
export const get_tunnel_traffic = (tun_id: string) =>
  api().get<unknown>('/user/tunnel/trafficList', { params: { tun_id } });
export const get_tunnel_conns = (tun_id: string) => api().get<unknown>('/user/tunnel/conns', { params: { tun_id } });

export function add_tunnel(input: { tunnel_name: string; node_id?: number; port_relation: PortRelation[] }) {
  const body: Record<string, unknown> = { tunnel_name: input.tunnel_name };
  if (input.node_id !== undefined) body.node_id = input.node_id;
  body.port_relation = input.port_relation;
  return api().post<null>('/user/tunnel/add', body);
}

export const rename_tunnel = (tun_id: string, tun_name: string) => api().patch<null>('/user/tunnel', { tun_id, tun_name });
export const delete_tunnel = (tid: string) => api().delete<null>('/user/tunnel/del', { params: { tid } });
export const repair_tunnel = (tun_id: string) => api().get<null>('/user/tunnel/sync', { params: { tun_id } });
export const migrate_tunnel = (tun_id: string, node_id: number) => api().post<null>('/user/tunnel/trans', { tun_id, node_id });
export const add_port_mappings = (tunnel_id: string, port_relation: PortRelation[]) =>
  api().post<null>('/user/tunnel/port/add', { tunnel_id, port_relation });

export function patch_port_mapping(input: {
  id: number; local_ip: string; local_port: number; remote_port?: number; remark?: string; http?: boolean;
}) {
  const body: Record<string, unknown> = { id: input.id, local_ip: input.local_ip, local_port: input.local_port };
  if (!input.http && input.remote_port !== undefined && Number.isFinite(input.remote_port)) body.remote_port = input.remote_port;
  if (input.remark) body.remark = input.remark;
  return api().patch<null>('/user/tunnel/port/patch', body);
}

export const delete_port_mapping = (id: number) => api().delete<null>('/user/tunnel/port/del', { data: { id } });
export const get_domains = () => api().get<unknown>('/user/domain/list');

export function add_domain(url: string, note?: string) {
  const body: Record<string, unknown> = { url };
  if (note) body.note = note;
  return api().post<null>('/user/domain/add', body, { timeout: DOMAIN_ADD_TIMEOUT_MS });
}

export const verify_domain = (domain: number, record: string, value: string) =>
  api().post<null>('/user/domain/verify', { type: 'TXT', domain, record, value });
export const delete_domain = (domainId: number) => api().delete<null>('/user/domain', { params: { domainId } });
