// A port mapping as the detail screen uses it: its live state, its search text, its public
// address action and the record its edit dialog is opened with.
import type { MappingToEdit } from '../../dialogs/tunnel';
import type { PortMapView } from '../../lib/view_models';
import type { ProxyMap } from './use_tunnel_proxies';

/** Online when the tunnel is online here and the mapping's proxy started (the service's flag where the map does not know it). */
export function mapping_online(m: PortMapView, tunnelOnline: boolean, proxies: ProxyMap): boolean {
  if (!tunnelOnline) return false;
  return m.proxyName && Object.hasOwn(proxies, m.proxyName) ? proxies[m.proxyName] === true : m.online;
}

/** Whether the search text is found in the mapping's name, local and remote address. */
export function mapping_matches(m: PortMapView, query: string): boolean {
  const q = query.toLowerCase();
  return !q || `${m.name} ${m.local} ${m.remote}`.toLowerCase().includes(q);
}

const HOST_LABEL = /^[\p{L}\p{N}](?:[\p{L}\p{N}-]{0,61}[\p{L}\p{N}])?$/u;

/** A plain host name: dot-separated labels of letters, digits and inner hyphens; no port, path, space or markup. */
export function is_plain_host_name(text: string): boolean {
  return text.length > 0 && text.length <= 253 && text.split('.').every((label) => HOST_LABEL.test(label));
}

/** The address a click on the mapping's public address opens: only an http or https mapping whose domain is a plain host name. */
export function openable_address(m: Pick<PortMapView, 'proto' | 'domain'>): string | null {
  const scheme = m.proto.toLowerCase();
  if (!m.domain || (scheme !== 'http' && scheme !== 'https') || !is_plain_host_name(m.domain)) return null;
  return `${scheme}://${m.domain}`;
}

/** The mapping as its edit dialog takes it: the raw remark; no remote port when it is 0 or missing; no empty domain. */
export function mapping_edit_record(m: PortMapView): MappingToEdit {
  const record: MappingToEdit = {
    id: m.id,
    protocol: m.proto.toLowerCase(),
    local_ip: m.localIp ?? '',
    local_port: m.localPort ?? '',
    remark: m.remark,
  };
  if (m.remotePort !== undefined && m.remotePort !== null && m.remotePort !== '' && Number(m.remotePort) !== 0)
    record.remote_port = m.remotePort;
  if (m.domain) record.domain = m.domain;
  return record;
}
