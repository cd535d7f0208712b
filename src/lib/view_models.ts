// The service's records turned into what the screens show.
import { NOT_A_TEXT } from './api/read';
import type { NodeArea, ProxyRecord, TunnelConnsPoint, TunnelRecord, TunnelTrafficPoint, UserInfo } from './api/records';
import { format_address, format_date, format_uptime, to_amount } from './format';
import { client_os_label } from './platform';
import { plan_tier, tier_badge, type Tier } from './tiers';

export interface AccountSummary {
  /** false when the account's record could not be read: every other field is then a placeholder. */
  known: boolean;
  phone: string;
  avatar: string;
  tier: Tier;
  badge: string;
  planLabel: string;
  expireText: string;
  checkedIn: boolean;
  hasPlan: boolean;
  verified: boolean;
}

/** What the console shows of an account whose record could not be read: no claim about it. */
export const UNKNOWN_ACCOUNT: AccountSummary = {
  known: false,
  phone: '—',
  avatar: '',
  tier: 'Nimbo',
  badge: tier_badge(''),
  planLabel: '—',
  expireText: '',
  checkedIn: false,
  hasPlan: false,
  verified: false,
};

/** The account's summary; UNKNOWN_ACCOUNT when there is no record. */
export function to_account_summary(info: UserInfo | null | undefined): AccountSummary {
  if (!info) return UNKNOWN_ACCOUNT;
  const personal = info.personal_info;
  const plan = info.plan_info;
  const hasPlan = !!plan && (plan.expire_date ?? 0) > 0;
  return {
    known: true,
    phone: personal?.phone_number || '未登录',
    avatar: personal?.avatar === NOT_A_TEXT ? '' : personal?.avatar || '',
    tier: hasPlan ? plan_tier(plan!.plan_name) : 'Nimbo',
    badge: tier_badge(hasPlan ? plan!.plan_name : ''),
    planLabel: hasPlan ? plan!.plan_name || '—' : '未订阅套餐',
    expireText: hasPlan ? format_date(plan!.expire_date) : '',
    checkedIn: personal?.check_in_status === 1,
    hasPlan,
    verified: personal?.auth_status === 1,
  };
}

export interface PortMapView {
  id: number;
  /** What the screens show: the remark, or the protocol and local port. */
  name: string;
  /** The remark as the service holds it ("" when none), for the edit form. */
  remark: string;
  proto: string;
  localIp: string | undefined;
  localPort: number | string | undefined;
  remotePort: number | string | undefined;
  local: string;
  remote: string;
  online: boolean;
  domain: string;
  proxyName: string;
}

export function to_port_map_view(p: ProxyRecord, ip: string): PortMapView {
  const protocol = (p.protocol || 'tcp').toLowerCase();
  const port = p.local_port ?? '';
  return {
    id: p.id,
    name: p.remark || (port === '' ? protocol : `${protocol}:${port}`),
    remark: p.remark ?? '',
    proto: protocol.toUpperCase(),
    localIp: p.local_ip,
    localPort: p.local_port ?? undefined,
    remotePort: p.remote_port ?? undefined,
    local: format_address(p.local_ip, p.local_port),
    remote: p.domain ? p.domain : format_address(ip, p.remote_port),
    online: p.status === 1,
    domain: p.domain || '',
    proxyName: p.proxy_name || '',
  };
}

export interface TunnelView {
  id: string;
  name: string;
  node: string;
  ip: string;
  online: boolean;
  status: number;
  locked: boolean;
  bannedReason: string;
  os: string;
  clientVersion: string;
  uptimeText: string;
  createdTime: number | undefined;
  maps: PortMapView[];
  protos: string[];
}

export function to_tunnel_view(t: TunnelRecord, now: number): TunnelView {
  const ip = t.node_info?.remote_ip || '';
  const online = t.status === 1;
  const since = t.tun_conns_info?.created_time;
  const maps = (t.proxy_info ?? []).map((p) => to_port_map_view(p, ip));
  return {
    id: t.tunnel_id,
    name: t.name ?? '',
    node: t.node_info?.name || '—',
    ip,
    online,
    status: t.status ?? 0,
    locked: t.status === 3,
    bannedReason: t.banned_reason || '',
    os: client_os_label(t.tun_conns_info?.client_os),
    clientVersion: t.tun_conns_info?.client_version || '',
    uptimeText: online && since ? format_uptime(now - since) : '—',
    createdTime: t.created_time ?? undefined,
    maps,
    protos: [...new Set(maps.map((m) => m.proto))],
  };
}

export interface NodeOption {
  nodeID: number;
  name: string;
  area: string;
  netType: string | undefined;
  online: boolean;
  onlineCount: number | undefined;
  tier: Tier;
  load: number | null;
  startPort: number | undefined;
  endPort: number | undefined;
  disabledUdp: boolean | undefined;
}

/** A node's share of its tunnel capacity, 0 to 1; null when it has no capacity to measure against. */
export function node_load(onlineCount: number | null | undefined, tunMax: number | null | undefined): number | null {
  return tunMax && tunMax > 0 ? Math.min(1, Math.max(0, onlineCount ?? 0) / tunMax) : null;
}

export function to_node_options(areas: NodeArea[] | null | undefined): NodeOption[] {
  const out: NodeOption[] = [];
  for (const area of areas ?? []) {
    for (const n of area.node_detail ?? []) {
      if (n.status === -1) continue;
      out.push({
        nodeID: n.nodeID,
        name: n.name,
        area: area.area,
        netType: n.net_type,
        online: n.status === 1,
        onlineCount: n.online_count ?? undefined,
        tier: plan_tier(n.plan_level),
        load: node_load(n.online_count, n.tun_max),
        startPort: n.start_port ?? undefined,
        endPort: n.end_port ?? undefined,
        disabledUdp: n.disabled_udp ?? undefined,
      });
    }
  }
  return out;
}

export interface TunnelTrafficSeries { series: number[]; total: number; today: number }
export interface TunnelConnsSeries { series: number[]; latest: number }

export function to_tunnel_traffic(points: TunnelTrafficPoint[] | null | undefined): TunnelTrafficSeries {
  const series = [...(points ?? [])].sort((a, b) => a.time - b.time).map((p) => to_amount(p.total));
  return { series, total: series.reduce((a, b) => a + b, 0), today: series.length ? series[series.length - 1] : 0 };
}

export function to_tunnel_conns(points: TunnelConnsPoint[] | null | undefined): TunnelConnsSeries {
  const series = [...(points ?? [])].sort((a, b) => a.time_stamp - b.time_stamp).map((p) => p.connections);
  return { series, latest: series.length ? series[series.length - 1] : 0 };
}
