// One adapter per record of the service: the `data` of a reply, of any type, turned into the record
// the page reads (./records.ts) with the readers of ./read.ts. An adapter gives null when the data
// cannot be that record at all (not an object, a list that is not a list, a record without its id);
// inside a record, values of the wrong type become empty values and elements that are not records
// are left out.
import { fields, flag, id_num, id_text, list, num, text, time, whole_list, type Fields } from './read';
import type {
  DailyTrafficPoint,
  DashData,
  DomainRecord,
  NodeArea,
  NodeRecord,
  NodeViewData,
  NodeViewItem,
  NoticeRecord,
  PersonalInfo,
  PlanInfo,
  PlanRecord,
  ProxyRecord,
  TunnelConnsPoint,
  TunnelRecord,
  TunnelTrafficPoint,
  UserInfo,
} from './records';

/** A record with its id: the fields and the id read from member `key`, or null when either is missing. */
function with_id<I>(value: unknown, key: string, read_id: (v: unknown) => I | null): { f: Fields; id: I } | null {
  const f = fields(value);
  const id = f && read_id(f[key]);
  return f && id !== null ? { f, id } : null;
}

/** A member that must be an object when present: the object, null when absent, undefined when unreadable. */
function part(value: unknown): Fields | null | undefined {
  if (value === undefined || value === null) return null;
  return fields(value) ?? undefined;
}

function personal_info(f: Fields): PersonalInfo {
  return {
    phone_number: text(f.phone_number),
    avatar: text(f.avatar),
    check_in_status: num(f.check_in_status),
    auth_status: num(f.auth_status),
  };
}

function plan_info(f: Fields): PlanInfo {
  return {
    plan_name: text(f.plan_name),
    expire_date: time(f.expire_date),
    plan_status: num(f.plan_status),
    used_traffic: num(f.used_traffic),
    plan_traffic: num(f.plan_traffic),
    addon_traffic: num(f.addon_traffic),
  };
}

/**
 * "/user/userInfo". The account's facts decide what the screens claim (who is signed in, a plan, a
 * verification), so a record without its personal part, with a part of another type, or whose plan
 * carries an expiry that is not a time, is not read at all. The plan part may be missing (no plan).
 */
export function adapt_user_info(data: unknown): UserInfo | null {
  const f = fields(data);
  if (!f) return null;
  const personal = part(f.personal_info);
  const plan = part(f.plan_info);
  if (!personal || plan === undefined) return null;
  if (plan && plan.expire_date !== undefined && plan.expire_date !== null && time(plan.expire_date) === null) return null;
  return { personal_info: personal_info(personal), plan_info: plan && plan_info(plan) };
}

function adapt_proxy(value: unknown): ProxyRecord | null {
  const r = with_id(value, 'id', id_num);
  if (!r) return null;
  const { f, id } = r;
  return {
    id,
    protocol: text(f.protocol),
    local_ip: text(f.local_ip),
    local_port: num(f.local_port),
    remote_port: num(f.remote_port),
    remark: text(f.remark),
    domain: text(f.domain),
    status: num(f.status),
    proxy_name: text(f.proxy_name),
  };
}

/** A tunnel of "/user/tunnel/list", and the data of "/user/tunnel/detail". */
export function adapt_tunnel(value: unknown): TunnelRecord | null {
  const r = with_id(value, 'tunnel_id', id_text);
  if (!r) return null;
  const { f, id } = r;
  const node = fields(f.node_info);
  const conns = fields(f.tun_conns_info);
  return {
    tunnel_id: id,
    name: text(f.name),
    status: num(f.status),
    banned_reason: text(f.banned_reason),
    created_time: time(f.created_time),
    node_info: node && { name: text(node.name), remote_ip: text(node.remote_ip) },
    tun_conns_info: conns && {
      created_time: time(conns.created_time),
      client_os: text(conns.client_os),
      client_version: text(conns.client_version),
    },
    proxy_info: list(f.proxy_info, adapt_proxy),
  };
}

export const adapt_tunnel_list = (data: unknown): TunnelRecord[] | null => whole_list(data, adapt_tunnel);

function adapt_node(value: unknown): NodeRecord | null {
  const r = with_id(value, 'nodeID', id_num);
  if (!r) return null;
  const { f, id } = r;
  return {
    nodeID: id,
    name: text(f.name),
    net_type: text(f.net_type),
    status: num(f.status),
    online_count: num(f.online_count),
    tun_max: num(f.tun_max),
    plan_level: text(f.plan_level),
    start_port: num(f.start_port),
    end_port: num(f.end_port),
    disabled_udp: flag(f.disabled_udp),
  };
}

function adapt_node_area(value: unknown): NodeArea | null {
  const f = fields(value);
  return f && { area: text(f.area), node_detail: list(f.node_detail, adapt_node) };
}

/** "/user/node/able". */
export const adapt_node_areas = (data: unknown): NodeArea[] | null => whole_list(data, adapt_node_area);

function adapt_node_view_item(value: unknown): NodeViewItem | null {
  const f = fields(value);
  return (
    f && {
      node_name: text(f.node_name),
      net_type: text(f.net_type),
      status: num(f.status),
      online_count: num(f.online_count),
      tun_max: num(f.tun_max),
    }
  );
}

/** "/user/tunnel/nodeView". */
export function adapt_node_view(data: unknown): NodeViewData | null {
  const f = fields(data);
  const levels =
    f &&
    whole_list(f.node_list, (level) => {
      const l = fields(level);
      return (
        l && {
          level_name: text(l.level_name),
          area_data: list(l.area_data, (area) => {
            const a = fields(area);
            return a && { location: text(a.location), node_item: list(a.node_item, adapt_node_view_item) };
          }),
        }
      );
    });
  return levels ? { node_list: levels } : null;
}

function adapt_plan(value: unknown): PlanRecord | null {
  const r = with_id(value, 'id', id_num);
  if (!r) return null;
  const { f, id } = r;
  return {
    id,
    name: text(f.name),
    type: num(f.type),
    plan_level: num(f.plan_level),
    level_name: text(f.level_name),
    traffic: num(f.traffic),
    bandwidth: num(f.bandwidth),
    tunnel_limit: num(f.tunnel_limit),
    tunnel_peer_port_limit: num(f.tunnel_peer_port_limit),
    simple_desc: text(f.simple_desc),
    // A single tag comes as a text as well as in a list.
    tag: typeof f.tag === 'string' ? [f.tag] : list(f.tag, (t) => (typeof t === 'string' ? t : null)),
    monthly_fee: num(f.monthly_fee),
    monthly_fee_discount: num(f.monthly_fee_discount),
  };
}

/** "/user/planget". */
export const adapt_plans = (data: unknown): PlanRecord[] | null => whole_list(data, adapt_plan);

function adapt_domain(value: unknown): DomainRecord | null {
  const r = with_id(value, 'id', id_num);
  if (!r) return null;
  const { f, id } = r;
  return { id, domain: text(f.domain), note: text(f.note), type: num(f.type), created_time: time(f.created_time) };
}

/** "/user/domain/list". */
export const adapt_domains = (data: unknown): DomainRecord[] | null => whole_list(data, adapt_domain);

function adapt_notice(value: unknown): NoticeRecord | null {
  const r = with_id(value, 'id', id_num);
  if (!r) return null;
  const { f, id } = r;
  return { id, title: text(f.title), content: text(f.content) };
}

/** "/user/dashData": its notices. */
export function adapt_dash_data(data: unknown): DashData | null {
  const f = fields(data);
  if (!f) return null;
  return { page_info: { notice: list(fields(f.page_info)?.notice, adapt_notice) } };
}

/** "/user/dashChart". */
export const adapt_daily_traffic = (data: unknown): DailyTrafficPoint[] | null =>
  whole_list(data, (value) => {
    const f = fields(value);
    const at = f && time(f.date);
    return f && at !== null ? { date: at, traffic: num(f.traffic) } : null;
  });

/** "/user/tunnel/trafficList". */
export const adapt_tunnel_traffic = (data: unknown): TunnelTrafficPoint[] | null =>
  whole_list(data, (value) => {
    const f = fields(value);
    const at = f && num(f.time);
    return f && at !== null ? { time: at, total: num(f.total) } : null;
  });

/** "/user/tunnel/conns". */
export const adapt_tunnel_conns = (data: unknown): TunnelConnsPoint[] | null =>
  whole_list(data, (value) => {
    const f = fields(value);
    const at = f && num(f.time_stamp);
    const count = f && num(f.connections);
    return at !== null && count !== null ? { time_stamp: at, connections: count } : null;
  });
