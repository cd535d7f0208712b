// Route loaders of the console. Service failures become empty data; screens render what arrived.
import type { LoaderFunctionArgs } from 'react-router';
import { api_data_or_null } from './api/client';
import {
  get_able_nodes, get_dash_chart, get_dash_data, get_domains, get_node_view, get_plans, get_tunnel_conns,
  get_tunnel_detail, get_tunnel_list, get_tunnel_traffic,
} from './api/endpoints';
import type { PlanRecord, TunnelRecord, UserInfo } from './api/records';
import { days_left, ensure_two_points, format_date_time, greeting_for_hour, traffic_budget, week_traffic, type TrafficBudget } from './format';
import { inShell } from './host';
import { host, type TunnelHostStatus } from './host/commands';
import { platform_label } from './platform';
import { plan_tier, type Tier } from './tiers';
import { fetch_user_info_shared } from './user_info';
import {
  to_account_summary, to_node_options, to_tunnel_conns, to_tunnel_traffic, to_tunnel_view,
  type AccountSummary, type NodeOption, type TunnelConnsSeries, type TunnelTrafficSeries, type TunnelView,
} from './view_models';

async function local_platform(): Promise<string> {
  if (!inShell()) return platform_label('');
  try {
    return platform_label(await host.app_platform());
  } catch {
    return platform_label('');
  }
}

export async function load_account_summary(): Promise<AccountSummary> {
  return to_account_summary(await fetch_user_info_shared());
}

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
    local_platform(),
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

export interface TunnelDetailData {
  id: string;
  tunnel: TunnelView | null;
  traffic: TunnelTrafficSeries;
  conns: TunnelConnsSeries;
  localSeed: TunnelHostStatus;
  startedSeed: number | null;
  localOs: string;
}

export async function load_tunnel_detail(id: string): Promise<TunnelDetailData> {
  const now = Date.now();
  const [detail, traffic, conns, localSeed, startedSeed, localOs] = await Promise.all([
    api_data_or_null(get_tunnel_detail(id)),
    api_data_or_null(get_tunnel_traffic(id)),
    api_data_or_null(get_tunnel_conns(id)),
    inShell() ? host.frpc_status(id) : Promise.resolve<TunnelHostStatus>('stopped'),
    inShell() ? host.frpc_started_at(id).catch(() => null) : Promise.resolve(null),
    local_platform(),
  ]);
  return {
    id,
    tunnel: detail ? to_tunnel_view(detail, now) : null,
    traffic: to_tunnel_traffic(traffic),
    conns: to_tunnel_conns(conns),
    localSeed,
    startedSeed: startedSeed ?? null,
    localOs,
  };
}

/** The tunnel id of a "tunnels/:id" address, percent-decoded. */
export function tunnel_detail_loader({ params }: LoaderFunctionArgs): Promise<TunnelDetailData> {
  let id = params.id ?? '';
  try {
    id = decodeURIComponent(id);
  } catch {
    /* keep as given */
  }
  return load_tunnel_detail(id);
}

export interface OverviewNode { name: string; level: string; city: string; isp?: string; online: boolean; load: number; onlineCount?: number }
export interface OverviewTunnel { id: string; name: string; node: string; proto: string; online: boolean; locked: boolean; local: string; remote: string }
export interface NoticeView { id: number; order: number; kind: string; body: string }

export interface OverviewPageData {
  account: { greetingText: string; checkedIn: boolean };
  plan: { hasPlan: boolean; daysLeft: number; tier: Tier; label: string; expireText: string };
  budget: TrafficBudget;
  traffic: { today: number; week: number; spark: number[] };
  nodes: OverviewNode[];
  tunnels: OverviewTunnel[];
  messages: NoticeView[];
}

const TIER_ORDER: Record<Tier, number> = { Zenit: 0, Corvo: 1, Nimbo: 2 };

function overview_nodes(view: Awaited<ReturnType<typeof get_node_view>>['data'] | null): OverviewNode[] {
  const rows: { node: OverviewNode; status: number; index: number }[] = [];
  for (const level of view?.node_list ?? []) {
    for (const area of level.area_data ?? []) {
      for (const item of area.node_item ?? []) {
        if (item.status === -1) continue;
        const load = item.tun_max && item.tun_max > 0 ? Math.min(1, (item.online_count ?? 0) / item.tun_max) : 0;
        rows.push({
          node: { name: item.node_name, level: level.level_name, city: area.location, isp: item.net_type, online: item.status === 1, load, onlineCount: item.online_count },
          status: item.status,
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
  const ip = t.node_info?.remote_ip;
  return {
    id: t.tunnel_id,
    name: t.name,
    node: t.node_info?.name || '—',
    proto: first ? (first.protocol || 'tcp').toUpperCase() : 'TCP',
    online: t.status === 1,
    locked: t.status === 3,
    local: first ? `${first.local_ip}:${first.local_port}` : '—',
    remote: first && ip ? `${ip}:${first.remote_port}` : '—',
  };
}

export function build_overview_page(
  info: UserInfo | null,
  chart: Parameters<typeof week_traffic>[0],
  dash: Awaited<ReturnType<typeof get_dash_data>>['data'] | null,
  list: TunnelRecord[] | null,
  view: Awaited<ReturnType<typeof get_node_view>>['data'] | null,
  now: number,
): OverviewPageData {
  const plan = info?.plan_info;
  const hasPlan = !!plan && (plan.expire_date ?? 0) > 0;
  const week = week_traffic(chart, now);
  return {
    account: {
      greetingText: `${greeting_for_hour(now)}，${info?.personal_info?.phone_number || '用户'}`,
      checkedIn: info?.personal_info?.check_in_status === 1,
    },
    plan: {
      hasPlan,
      daysLeft: plan ? days_left(plan.expire_date, now) : 0,
      tier: hasPlan ? plan_tier(plan!.plan_name) : 'Nimbo',
      label: hasPlan && plan!.plan_name ? plan!.plan_name : '未订阅套餐',
      expireText: hasPlan ? `${format_date_time(plan!.expire_date)} 到期` : '未订阅',
    },
    budget: traffic_budget(plan),
    traffic: { today: week.today, week: week.week, spark: chart ? ensure_two_points(week.series) : [0, 0] },
    nodes: overview_nodes(view),
    tunnels: (list ?? []).filter((t) => t.status !== -1).map(overview_tunnel),
    messages: (dash?.page_info?.notice ?? [])
      .map((n) => ({ id: n.id, order: n.id, kind: n.title || '通知', body: n.content }))
      .sort((a, b) => b.order - a.order),
  };
}

export async function load_overview_page(): Promise<OverviewPageData> {
  const now = Date.now();
  const [info, chart, dash, list, view] = await Promise.all([
    fetch_user_info_shared(),
    api_data_or_null(get_dash_chart()),
    api_data_or_null(get_dash_data()),
    api_data_or_null(get_tunnel_list()),
    api_data_or_null(get_node_view()),
  ]);
  return build_overview_page(info, chart, dash, list, view, now);
}

export interface DomainView { id: number; domain: string; note: string; type: number; isSystem: boolean; createdTime?: number }
export interface DomainsPageData { domains: DomainView[] }

export async function load_domains_page(): Promise<DomainsPageData> {
  const list = await api_data_or_null(get_domains());
  return {
    domains: (list ?? []).map((d) => ({ id: d.id, domain: d.domain, note: d.note ?? '', type: d.type, isSystem: d.type === 2, createdTime: d.created_time })),
  };
}

/** The store's raw data; the store screen builds its tiers, plans and packs from it. */
export interface StoreLoaderData { plans: PlanRecord[]; user: UserInfo | null; now: number }

export async function load_store_page(): Promise<StoreLoaderData> {
  const now = Date.now();
  const [plans, user] = await Promise.all([api_data_or_null(get_plans()), fetch_user_info_shared()]);
  return { plans: plans ?? [], user, now };
}
