// One tunnel's data: the service's record and series, and the host's local status and start time.
import type { LoaderFunctionArgs } from 'react-router';
import { api_data_or_null } from '../../lib/api/client';
import { get_tunnel_conns, get_tunnel_detail, get_tunnel_traffic } from '../../lib/api/endpoints';
import { inShell } from '../../lib/host';
import { host, type TunnelHostStatus } from '../../lib/host/commands';
import { local_platform_label } from '../../lib/platform';
import {
  to_tunnel_conns,
  to_tunnel_traffic,
  to_tunnel_view,
  type TunnelConnsSeries,
  type TunnelTrafficSeries,
  type TunnelView,
} from '../../lib/view_models';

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
    local_platform_label(),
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

/** The route's loader. The router has already percent-decoded the address's id segment once. */
export function tunnel_detail_loader({ params }: LoaderFunctionArgs): Promise<TunnelDetailData> {
  return load_tunnel_detail(params.id ?? '');
}
