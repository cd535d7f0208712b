// The service's reply envelope and records, as far as the page reads or writes them.

export type Num = number | string;

export interface ApiEnvelope<T = unknown> {
  code: number;
  msg: string;
  data: T;
}

export interface PersonalInfo {
  phone_number?: string;
  avatar?: string;
  check_in_status?: number;
  auth_status?: number;
}

export interface PlanInfo {
  plan_name?: string;
  expire_date?: number;
  plan_status?: number;
  used_traffic?: Num;
  plan_traffic?: Num;
  addon_traffic?: Num;
}

export interface UserInfo {
  personal_info?: PersonalInfo;
  plan_info?: PlanInfo;
}

export interface ProxyRecord {
  id: number;
  protocol?: string;
  local_ip?: string;
  local_port?: Num;
  remote_port?: Num;
  remark?: string;
  domain?: string;
  status?: number;
  proxy_name?: string;
}

export interface TunnelRecord {
  tunnel_id: string;
  name: string;
  status: number;
  banned_reason?: string;
  created_time?: number;
  node_info?: { name?: string; remote_ip?: string };
  tun_conns_info?: { created_time?: number; client_os?: string; client_version?: string };
  proxy_info?: ProxyRecord[];
}

export interface NodeRecord {
  nodeID: number;
  name: string;
  net_type?: string;
  status: number;
  online_count?: number;
  tun_max?: number;
  plan_level?: string;
  start_port?: number;
  end_port?: number;
  disabled_udp?: boolean;
}

export interface NodeArea {
  area: string;
  node_detail: NodeRecord[];
}

export interface NodeViewData {
  node_list: {
    level_name: string;
    area_data: {
      location: string;
      node_item: { node_name: string; net_type?: string; status: number; online_count?: number; tun_max?: number }[];
    }[];
  }[];
}

export interface PlanRecord {
  id: number;
  name: string;
  type: number;
  plan_level: number;
  level_name: string;
  traffic: Num;
  bandwidth: Num;
  tunnel_limit: number;
  tunnel_peer_port_limit: number;
  simple_desc?: string;
  tag?: string[];
  monthly_fee: Num;
  monthly_fee_discount?: Num;
}

export interface DomainRecord {
  id: number;
  domain: string;
  note?: string;
  type: number;
  created_time?: number;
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
  traffic: Num;
}

export interface TunnelTrafficPoint {
  time: number;
  total: Num;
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
