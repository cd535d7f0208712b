// The tunnel list's data: tunnels, nodes for the creation dialog, and the creation gates.
import { api_data_or_null } from '../../lib/api/client';
import { get_able_nodes, get_tunnel_list } from '../../lib/api/endpoints';
import { local_platform_label } from '../../lib/platform';
import { fetch_user_info_shared } from '../../lib/user_info';
import { to_node_options, to_tunnel_view, type NodeOption, type TunnelView } from '../../lib/view_models';

export interface TunnelsPageData {
  tunnels: TunnelView[];
  nodes: NodeOption[];
  localOs: string;
  hasActivePlan: boolean;
  hasVerifiedIdentity: boolean;
}

export async function load_tunnels_page(): Promise<TunnelsPageData> {
  const now = Date.now();
  const [list, areas, info, localOs] = await Promise.all([
    api_data_or_null(get_tunnel_list()),
    api_data_or_null(get_able_nodes()),
    fetch_user_info_shared(),
    local_platform_label(),
  ]);
  const plan = info?.plan_info;
  return {
    tunnels: (list ?? []).filter((t) => t.status !== -1).map((t) => to_tunnel_view(t, now)),
    nodes: to_node_options(areas),
    localOs,
    hasActivePlan: !!plan && plan.plan_status === 1 && (plan.expire_date ?? 0) > now,
    hasVerifiedIdentity: info?.personal_info?.auth_status === 1,
  };
}
