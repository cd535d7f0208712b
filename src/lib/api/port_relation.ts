// Port-mapping entries of the creation and mapping forms, and their conversion to the service's
// `port_relation` records.
import type { PortRelation } from './records';

export type MappingProtocol = 'tcp' | 'udp' | 'http' | 'https';
export type OriginProtocol = 'http' | 'https';

/** One mapping as a form holds it: every value as its input gives it. */
export interface PortMappingInput {
  protocol: MappingProtocol;
  local_ip: string;
  local_port: string;
  /** TCP and UDP: the wanted public port; empty lets the service assign one. */
  remote_port: string;
  remark: string;
  /** HTTPS only: the protocol of the local service. */
  originProtocol: OriginProtocol;
  sub_domain: string;
  /** The chosen root domain's id, or '' before one is chosen. */
  domain_id: number | '';
  http_user: string;
  http_pass: string;
  /** HTTPS with origin "http": certificate and key files on this machine. */
  crt_path: string;
  key_path: string;
}

export function default_port_mapping(): PortMappingInput {
  return {
    protocol: 'tcp',
    local_ip: '127.0.0.1',
    local_port: '',
    remote_port: '',
    remark: '',
    originProtocol: 'http',
    sub_domain: '',
    domain_id: '',
    http_user: '',
    http_pass: '',
    crt_path: '',
    key_path: '',
  };
}

export const is_web_protocol = (protocol: string): boolean => protocol === 'http' || protocol === 'https';

const present = (v: unknown): boolean => v !== undefined && v !== null && v !== '';

function to_relation(m: Partial<PortMappingInput>): PortRelation {
  const protocol = (m.protocol || 'tcp').toLowerCase();
  const out: PortRelation = { protocol, local_ip: m.local_ip || '127.0.0.1', local_port: Number(m.local_port) };
  if (is_web_protocol(protocol)) {
    const sub = m.sub_domain?.trim();
    if (sub) out.sub_domain = sub;
    if (present(m.domain_id)) out.domain_id = Number(m.domain_id);
    if (m.http_user) out.http_user = m.http_user;
    if (m.http_pass) out.http_pass = m.http_pass;
    if (protocol === 'https' && (m.originProtocol ?? 'http') === 'http') {
      if (m.crt_path) out.crt_path = m.crt_path;
      if (m.key_path) out.key_path = m.key_path;
    }
  } else {
    const remote = m.remote_port?.trim() ?? '';
    if (remote !== '' && Number.isFinite(Number(remote))) out.remote_port = Number(remote);
  }
  if (m.remark) out.remark = m.remark;
  return out;
}

/** The service's records for the form's mappings, in order. */
export function build_port_relation(mappings: Partial<PortMappingInput>[]): PortRelation[] {
  return mappings.map(to_relation);
}
