// The overview's data: greeting, plan card, traffic budget and week, nodes, tunnels and notices. The
// account and the tunnel list are the screen's own data; the week's traffic, the notices and the
// nodes each degrade only their part when they fail, and `failed` names them.
import { adapt_daily_traffic, adapt_dash_data, adapt_node_view, adapt_tunnel_list } from '../../lib/api/adapters';
import { get_dash_chart, get_dash_data, get_node_view, get_tunnel_list } from '../../lib/api/endpoints';
import { secondary_calls, service_data, type PartialData } from '../../lib/api/load';
import type { DashData, NodeViewData, TunnelRecord, UserInfo } from '../../lib/api/records';
import {
  days_left,
  ensure_two_points,
  format_address,
  format_date_time,
  greeting_for_hour,
  traffic_budget,
  week_traffic,
  type TrafficBudget,
} from '../../lib/format';
import { load_keeping_shown } from '../../lib/shown_data';
import { remember_tunnel_names } from '../../lib/tunnels/names';
import { plan_tier, type Tier } from '../../lib/tiers';
import { fetch_user_info_shared } from '../../lib/user_info';
import { node_load, to_port_map_view, type PortMapView } from '../../lib/view_models';

export interface OverviewNode {
  name: string;
  level: string;
  city: string;
  isp?: string;
  online: boolean;
  load: number;
  onlineCount?: number;
}
export interface OverviewTunnel {
  id: string;
  name: string;
  node: string;
  /** The node's public address; "" when unknown. */
  ip: string;
  maps: PortMapView[];
  online: boolean;
  locked: boolean;
  local: string;
  remote: string;
}
export interface NoticeView {
  /** As the service sends it: a number or a text. */
  id: number | string;
  order: number;
  kind: string;
  body: string;
}

/** The overview's secondary calls, as `failed` names them. */
export type OverviewPart = 'chart' | 'notices' | 'nodes';

export interface OverviewPageData extends PartialData {
  failed: readonly OverviewPart[];
  account: { greetingText: string; checkedIn: boolean };
  plan: { hasPlan: boolean; daysLeft: number; tier: Tier; label: string; expireText: string };
  budget: TrafficBudget;
  traffic: { today: number; week: number; spark: number[] };
  nodes: OverviewNode[];
  tunnels: OverviewTunnel[];
  messages: NoticeView[];
}

const TIER_ORDER: Record<Tier, number> = { Zenit: 0, Corvo: 1, Nimbo: 2 };

function overview_nodes(view: NodeViewData | null): OverviewNode[] {
  const rows: { node: OverviewNode; status: number; index: number }[] = [];
  for (const level of view?.node_list ?? []) {
    for (const area of level.area_data ?? []) {
      for (const item of area.node_item ?? []) {
        if (item.status === -1) continue;
        const load = node_load(item.online_count, item.tun_max) ?? 0;
        rows.push({
          node: {
            name: item.node_name,
            level: level.level_name,
            city: area.location,
            isp: item.net_type,
            online: item.status === 1,
            load,
            onlineCount: item.online_count ?? undefined,
          },
          status: item.status ?? 0,
          index: rows.length,
        });
      }
    }
  }
  const availability = (s: number) => (s === 1 ? 0 : s === 3 ? 2 : 1);
  rows.sort(
    (a, b) =>
      availability(a.status) - availability(b.status) ||
      TIER_ORDER[plan_tier(a.node.level)] - TIER_ORDER[plan_tier(b.node.level)] ||
      a.node.load - b.node.load ||
      a.index - b.index,
  );
  return rows.map((r) => r.node);
}

function overview_tunnel(t: TunnelRecord): OverviewTunnel {
  const first = t.proxy_info?.[0];
  const ip = t.node_info?.remote_ip || '';
  return {
    id: t.tunnel_id,
    name: t.name ?? '',
    node: t.node_info?.name || '—',
    ip,
    maps: (t.proxy_info ?? []).map((p) => to_port_map_view(p, ip)),
    online: t.status === 1,
    locked: t.status === 3,
    local: format_address(first?.local_ip, first?.local_port),
    remote: format_address(t.node_info?.remote_ip, first?.remote_port),
  };
}

export function build_overview_page(
  info: UserInfo,
  chart: Parameters<typeof week_traffic>[0],
  dash: DashData | null,
  list: TunnelRecord[],
  view: NodeViewData | null,
  now: number,
  failed: readonly OverviewPart[] = [],
): OverviewPageData {
  const plan = info.plan_info;
  const hasPlan = !!plan && (plan.expire_date ?? 0) > 0;
  const week = week_traffic(chart, now);
  return {
    account: {
      greetingText: `${greeting_for_hour(now)}，${info.personal_info?.phone_number || '用户'}`,
      checkedIn: info.personal_info?.check_in_status === 1,
    },
    plan: {
      hasPlan,
      daysLeft: plan ? days_left(plan.expire_date, now) : 0,
      tier: hasPlan ? plan_tier(plan!.plan_name) : 'Nimbo',
      label: hasPlan ? plan!.plan_name || '—' : '未订阅套餐',
      expireText: hasPlan ? `${format_date_time(plan!.expire_date)} 到期` : '未订阅',
    },
    budget: traffic_budget(plan),
    traffic: { today: week.today, week: week.week, spark: chart ? ensure_two_points(week.series) : [0, 0] },
    nodes: overview_nodes(view),
    tunnels: list.filter((t) => t.status !== -1).map(overview_tunnel),
    messages: (dash?.page_info?.notice ?? [])
      .map((n) => ({ id: n.id, order: n.id, kind: n.title || '通知', body: n.content ?? '' }))
      .sort((a, b) => b.order - a.order),
    failed,
  };
}

export const OVERVIEW_DATA_KEY = 'overview';

export function load_overview_page(): Promise<OverviewPageData> {
  return load_keeping_shown(OVERVIEW_DATA_KEY, async () => {
    const now = Date.now();
    const { failed, want } = secondary_calls();
    const [info, chart, dash, list, view] = await Promise.all([
      fetch_user_info_shared(),
      want('chart', service_data(get_dash_chart(), adapt_daily_traffic)),
      want('notices', service_data(get_dash_data(), adapt_dash_data)),
      service_data(get_tunnel_list(), adapt_tunnel_list),
      want('nodes', service_data(get_node_view(), adapt_node_view)),
    ]);
    const page = build_overview_page(info, chart, dash, list, view, now, failed as OverviewPart[]);
    remember_tunnel_names(page.tunnels);
    return page;
  });
}
