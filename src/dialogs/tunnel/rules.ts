// The tunnel forms' rules: patterns, port checks, length limits, and the checks of one mapping entry
// and of a tunnel name. Each check gives the message of the first rule a value breaks, or null.
import { is_web_protocol, type PortMappingInput } from '../../lib/api/port_relation';
import { text_length } from '../../lib/text';
import type { NodeOption } from '../../lib/view_models';

const IPV4_PART = '(?:25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)';
/** Four dot-separated decimal parts 0 to 255, without leading zeros. */
export const IPV4_PATTERN = new RegExp(`^${IPV4_PART}(?:\\.${IPV4_PART}){3}$`);

const LABEL = '[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?';
/** Labels of 1 to 63 ASCII letters, digits and hyphens, not starting or ending with a hyphen, joined by dots. */
export const SUB_DOMAIN_PATTERN = new RegExp(`^${LABEL}(?:\\.${LABEL})*$`);

export const NAME_MAX = 12;
export const AUTH_MAX = 12;
export const REMARK_MAX = 16;
export const PORT_MIN = 1;
export const PORT_MAX = 65535;

export const PORT_RANGE_TEXT = '端口需在 1-65535';
export const PORT_INTEGER_TEXT = '端口需为 1-65535 的整数';

type Check = string | null;

const blank = (v: string | undefined | null): boolean => (v ?? '').trim() === '';

/** True when the text reads as a whole number from 1 to 65535. */
export function is_valid_port(text: string | undefined | null): boolean {
  if (blank(text)) return false;
  const n = Number(String(text).trim());
  return Number.isInteger(n) && n >= PORT_MIN && n <= PORT_MAX;
}

/** An empty value passes; otherwise it must be a port. */
export function port_range_rule(value: string | undefined | null): Check {
  return blank(value) || is_valid_port(value) ? null : PORT_RANGE_TEXT;
}

/** The creation form's remote port: optional, a port, and within the chosen node's range. */
export function remote_port_rule(value: string | undefined | null, node: NodeOption | null | undefined): Check {
  if (blank(value)) return null;
  const n = Number(String(value).trim());
  if (Number.isNaN(n)) return '远程端口需为数字';
  if (!is_valid_port(value)) return PORT_RANGE_TEXT;
  if (node && node.startPort != null && node.endPort != null && (n < node.startPort || n > node.endPort)) {
    return `需在 ${node.startPort}-${node.endPort}`;
  }
  return null;
}

export const max_length = (value: string | undefined | null, max: number): Check =>
  text_length(value ?? '') > max ? `最多 ${max} 字` : null;

/** True when a service message asks for real-name verification. */
export function mentions_realname(text: string | undefined | null): boolean {
  const t = text ?? '';
  return t.includes('实名') || (t.includes('身份') && t.includes('认证'));
}

export function tunnel_name_rule(name: string): Check {
  if (blank(name)) return '请填写隧道名称';
  return max_length(name, NAME_MAX);
}

export type MappingField =
  'local_ip' | 'local_port' | 'remote_port' | 'sub_domain' | 'domain_id' | 'http_user' | 'http_pass' | 'crt_path' | 'key_path' | 'remark';

export type MappingErrors = Partial<Record<MappingField, string>>;

/**
 * Which remote-port rule applies: the creation form's (its node's range, "needs a number"), or the
 * plain port rule of the form that adds mappings to an existing tunnel.
 */
export type RemotePortCheck = { kind: 'node'; node: NodeOption | null } | { kind: 'range' };

/** The fields a mapping entry shows for its protocol (and, for HTTPS, its origin), in form order. */
export function shown_fields(m: Pick<PortMappingInput, 'protocol' | 'originProtocol'>): MappingField[] {
  if (!is_web_protocol(m.protocol)) return ['local_ip', 'local_port', 'remote_port', 'remark'];
  const certs: MappingField[] = m.protocol === 'https' && m.originProtocol !== 'https' ? ['crt_path', 'key_path'] : [];
  return ['local_ip', 'local_port', 'sub_domain', 'domain_id', 'http_user', 'http_pass', ...certs, 'remark'];
}

/** The messages of one mapping entry's shown fields, by field; empty when it passes. */
export function validate_mapping(m: PortMappingInput, remote: RemotePortCheck): MappingErrors {
  const checks: Record<MappingField, () => Check> = {
    local_ip: () => (blank(m.local_ip) ? '请填本地 IP' : IPV4_PATTERN.test(m.local_ip) ? null : 'IP 格式不正确，如 127.0.0.1'),
    local_port: () => (blank(m.local_port) ? '请填本地端口' : port_range_rule(m.local_port)),
    remote_port: () => (remote.kind === 'node' ? remote_port_rule(m.remote_port, remote.node) : port_range_rule(m.remote_port)),
    sub_domain: () => (blank(m.sub_domain) ? '请填写子域名' : SUB_DOMAIN_PATTERN.test(m.sub_domain) ? null : '子域名格式不正确'),
    domain_id: () => (m.domain_id === '' || m.domain_id == null ? '请选择顶级域名' : null),
    http_user: () => max_length(m.http_user, AUTH_MAX),
    http_pass: () => max_length(m.http_pass, AUTH_MAX),
    crt_path: () => (blank(m.crt_path) ? '请输入证书路径' : null),
    key_path: () => (blank(m.key_path) ? '请输入密钥路径' : null),
    remark: () => max_length(m.remark, REMARK_MAX),
  };
  const out: MappingErrors = {};
  for (const field of shown_fields(m)) {
    const message = checks[field]();
    if (message) out[field] = message;
  }
  return out;
}

export const has_errors = (errors: object): boolean => Object.keys(errors).length > 0;

/** The edit form of one existing mapping: its texts as typed. */
export interface MappingEditFields {
  local_ip: string;
  local_port: string;
  remote_port: string;
  remark: string;
}

export type MappingEditErrors = Partial<Record<keyof MappingEditFields, string>>;

/** The edit form's messages, on the trimmed texts; the remote port counts for TCP and UDP only. */
export function validate_mapping_edit(f: MappingEditFields, protocol: string): MappingEditErrors {
  const out: MappingEditErrors = {};
  const ip = f.local_ip.trim();
  if (!ip) out.local_ip = '请填本地 IP';
  else if (!IPV4_PATTERN.test(ip)) out.local_ip = 'IP 格式不正确，如 127.0.0.1';
  if (blank(f.local_port)) out.local_port = '请填本地端口';
  else if (!is_valid_port(f.local_port)) out.local_port = PORT_INTEGER_TEXT;
  if (!is_web_protocol(protocol) && !blank(f.remote_port) && !is_valid_port(f.remote_port)) out.remote_port = PORT_INTEGER_TEXT;
  if (text_length(f.remark.trim()) > REMARK_MAX) out.remark = `备注最多 ${REMARK_MAX} 字`;
  return out;
}

/** A new name of an existing tunnel, trimmed. */
export function rename_rule(trimmed: string): Check {
  if (!trimmed) return '请填写名称';
  return max_length(trimmed, NAME_MAX);
}
