// Port-mapping rows of the creation and mapping dialogs turned into the service's records.
import type { PortRelation } from './records';

export interface PortRow {
  protocol?: string;
  local_ip?: string;
  local_port: number | string;
  remote_port?: number | string | null;
  sub_domain?: string;
  domain_id?: number | string | null;
  http_user?: string;
  http_pass?: string;
  origin_protocol?: string;
  crt_path?: string;
  key_path?: string;
  remark?: string;
}

export function build_port_relation(row: PortRow): PortRelation {
  const protocol = (row.protocol || 'tcp').toLowerCase();
  const out: PortRelation = { protocol, local_ip: row.local_ip || '127.0.0.1', local_port: Number(row.local_port) };
  if (protocol === 'http' || protocol === 'https') {
    const sub = row.sub_domain?.trim();
    if (sub) out.sub_domain = sub;
    if (row.domain_id !== undefined && row.domain_id !== null && row.domain_id !== '') out.domain_id = Number(row.domain_id);
    if (row.http_user) out.http_user = row.http_user;
    if (row.http_pass) out.http_pass = row.http_pass;
    if (protocol === 'https' && (row.origin_protocol ?? 'http') === 'http') {
      if (row.crt_path) out.crt_path = row.crt_path;
      if (row.key_path) out.key_path = row.key_path;
    }
  } else {
    const remote = row.remote_port;
    if (remote !== undefined && remote !== null && String(remote).trim() !== '' && Number.isFinite(Number(remote))) {
      out.remote_port = Number(remote);
    }
  }
  if (row.remark) out.remark = row.remark;
  return out;
}
