// The service's reply envelope and records, as far as the page reads or writes them. The records
// are what the adapters (./adapters.ts) make of the service's data: texts are texts ("—" when the
// service sent another type), numbers are numbers (null when missing or not a number), lists are
// lists. Amounts may still be texts of numbers where tests give them so; `to_amount` reads both.

export type Num = number | string;

export interface ApiEnvelope<T = unknown> {
  code: number;
  msg: string;
  data: T;
}

export interface PersonalInfo {
  phone_number?: string;
  avatar?: string;
  check_in_status?: number | null;
  auth_status?: number | null;
}

export interface PlanInfo {
  plan_name?: string;
  expire_date?: number | null;
  plan_status?: number | null;
  used_traffic?: Num | null;
  plan_traffic?: Num | null;
  addon_traffic?: Num | null;
}

export interface UserInfo {
  personal_info?: PersonalInfo | null;
  plan_info?: PlanInfo | null;
}

export interface ProxyRecord {
  id: number;
  protocol?: string;
  local_ip?: string;
  local_port?: Num | null;
  remote_port?: Num | null;
  remark?: string;
  domain?: string;
  status?: number | null;
  proxy_name?: string;
}

export interface TunnelRecord {
  tunnel_id: string;
  name: string;
  status: number | null;
  banned_reason?: string;
  created_time?: number | null;
  node_info?: { name?: string; remote_ip?: string } | null;
  tun_conns_info?: { created_time?: number | null; client_os?: string; client_version?: string } | null;
  proxy_info?: ProxyRecord[];
}

export interface NodeRecord {
  nodeID: number;
  name: string;
  net_type?: string;
  status: number | null;
  online_count?: number | null;
  tun_max?: number | null;
  plan_level?: string;
  start_port?: number | null;
  end_port?: number | null;
  disabled_udp?: boolean | null;
}

export interface NodeArea {
  area: string;
  node_detail: NodeRecord[];
}

export interface NodeViewItem {
  node_name: string;
  net_type?: string;
  status: number | null;
  online_count?: number | null;
  tun_max?: number | null;
}

export interface NodeViewData {
  node_list: {
    level_name: string;
    area_data: { location: string; node_item: NodeViewItem[] }[];
  }[];
}

export interface PlanRecord {
  id: number;
  name: string;
  type: number | null;
  plan_level: number | null;
  level_name: string;
  traffic: Num | null;
  bandwidth: Num | null;
  tunnel_limit: Num | null;
  tunnel_peer_port_limit: Num | null;
  simple_desc?: string;
  tag?: string[];
  monthly_fee: Num | null;
  monthly_fee_discount?: Num | null;
}

export interface DomainRecord {
  id: number;
  domain: string;
  note?: string;
  type: number | null;
  created_time?: number | null;
}

export interface NoticeRecord {
  id: number;
  title: string;
  content: string;
}

export interface DashData {
  page_info?: { notice?: NoticeRecord[] };
}

export interface DailyTrafficPoint {
  date: string | number;
  traffic: Num | null;
}

export interface TunnelTrafficPoint {
  time: number;
  total: Num | null;
}

export interface TunnelConnsPoint {
  time_stamp: number;
  connections: number;
}

export interface PortRelation {
  protocol: string;
  local_ip: string;
  local_port: number;
  sub_domain?: string;
  domain_id?: number;
  http_user?: string;
  http_pass?: string;
  crt_path?: string;
  key_path?: string;
  remote_port?: number;
  remark?: string;
}
