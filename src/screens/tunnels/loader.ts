// The tunnel list's data: tunnels, nodes for the creation dialog, and the creation gates. The list is
// the screen's own data; the nodes and the account's facts only degrade their parts when they fail.
import { adapt_node_areas, adapt_tunnel_list } from '../../lib/api/adapters';
import { get_able_nodes, get_tunnel_list } from '../../lib/api/endpoints';
import { secondary_calls, service_data, type PartialData } from '../../lib/api/load';
import type { UserInfo } from '../../lib/api/records';
import { local_platform_label } from '../../lib/platform';
import { load_keeping_shown } from '../../lib/shown_data';
import { remember_tunnel_names } from '../../lib/tunnels/names';
import { fetch_user_info_shared } from '../../lib/user_info';
import { to_node_options, to_tunnel_view, type NodeOption, type TunnelView } from '../../lib/view_models';

/** What the creation gates know of the account; null when its record could not be read. */
export interface CreationFacts {
  hasActivePlan: boolean;
  hasVerifiedIdentity: boolean;
}

export interface TunnelsPageData extends PartialData {
  tunnels: TunnelView[];
  nodes: NodeOption[];
  localOs: string;
  facts: CreationFacts | null;
}

export function creation_facts(info: UserInfo, now: number): CreationFacts {
  const plan = info.plan_info;
  return {
    hasActivePlan: !!plan && plan.plan_status === 1 && (plan.expire_date ?? 0) > now,
    hasVerifiedIdentity: info.personal_info?.auth_status === 1,
  };
}

export const TUNNELS_DATA_KEY = 'tunnels';

export function load_tunnels_page(): Promise<TunnelsPageData> {
  return load_keeping_shown(TUNNELS_DATA_KEY, async () => {
    const now = Date.now();
    const { failed, want } = secondary_calls();
    const [list, areas, info, localOs] = await Promise.all([
      service_data(get_tunnel_list(), adapt_tunnel_list),
      want('nodes', service_data(get_able_nodes(), adapt_node_areas)),
      want('userInfo', fetch_user_info_shared()),
      local_platform_label(),
    ]);
    const tunnels = list.filter((t) => t.status !== -1).map((t) => to_tunnel_view(t, now));
    remember_tunnel_names(tunnels);
    return {
      tunnels,
      nodes: to_node_options(areas),
      localOs,
      facts: info && creation_facts(info, now),
      failed,
    };
  });
}
