// One tunnel's data: the service's record and series, and the host's local status and start time.
// The record is the screen's own data: it fails the loader unless a successful tunnel list shows
// the tunnel is gone (then `tunnel` is null). Traffic and connections degrade their parts alone.
import type { LoaderFunctionArgs } from 'react-router';
import { adapt_tunnel, adapt_tunnel_conns, adapt_tunnel_list, adapt_tunnel_traffic } from '../../lib/api/adapters';
import { get_tunnel_conns, get_tunnel_detail, get_tunnel_list, get_tunnel_traffic } from '../../lib/api/endpoints';
import { secondary_calls, service_data, type PartialData } from '../../lib/api/load';
import type { TunnelRecord } from '../../lib/api/records';
import { inShell } from '../../lib/host';
import { host, type TunnelHostStatus } from '../../lib/host/commands';
import { local_platform_label } from '../../lib/platform';
import { build_loaded, load_keeping_shown } from '../../lib/shown_data';
import { remember_tunnel_names } from '../../lib/tunnels/names';
import {
  to_tunnel_conns,
  to_tunnel_traffic,
  to_tunnel_view,
  type TunnelConnsSeries,
  type TunnelTrafficSeries,
  type TunnelView,
} from '../../lib/view_models';

/** The secondary calls of the screen, as `failed` names them. */
export type TunnelDetailPart = 'traffic' | 'conns';

export interface TunnelDetailData extends PartialData {
  id: string;
  tunnel: TunnelView | null;
  traffic: TunnelTrafficSeries;
  conns: TunnelConnsSeries;
  localSeed: TunnelHostStatus;
  startedSeed: number | null;
  localOs: string;
  failed: readonly TunnelDetailPart[];
}

/** The key under which the screen of this tunnel registers what it shows. */
export const tunnel_data_key = (id: string) => `tunnel:${id}`;

/**
 * The tunnel's record, or null when it is gone: the detail call failed and a successful answer of
 * the tunnel list does not hold it. Any other failure rejects.
 */
async function tunnel_record(id: string): Promise<TunnelRecord | null> {
  try {
    return await service_data(get_tunnel_detail(id), adapt_tunnel);
  } catch (e) {
    const list = await service_data(get_tunnel_list(), adapt_tunnel_list).catch(() => null);
    if (list && !list.some((t) => t.tunnel_id === id && t.status !== -1)) return null;
    throw e;
  }
}

/**
 * The service's part kept from an earlier load when this one fails, or while it runs when the
 * screen comes back; the host's part (the local status and start time) is always this load's own.
 */
export async function load_tunnel_detail(id: string): Promise<TunnelDetailData> {
  const [localSeed, startedSeed, localOs, service] = await Promise.all([
    inShell() ? host.frpc_status(id) : Promise.resolve<TunnelHostStatus>('stopped'),
    inShell() ? host.frpc_started_at(id).catch(() => null) : Promise.resolve(null),
    local_platform_label(),
    load_keeping_shown<Omit<TunnelDetailData, 'localSeed' | 'startedSeed' | 'localOs'>>(tunnel_data_key(id), async () => {
      const now = Date.now();
      const { failed, want } = secondary_calls();
      const [detail, traffic, conns] = await Promise.all([
        tunnel_record(id),
        want('traffic', service_data(get_tunnel_traffic(id), adapt_tunnel_traffic)),
        want('conns', service_data(get_tunnel_conns(id), adapt_tunnel_conns)),
      ]);
      const tunnel = detail ? to_tunnel_view(detail, now) : null;
      if (tunnel) remember_tunnel_names([tunnel]);
      return {
        id,
        tunnel,
        traffic: to_tunnel_traffic(traffic),
        conns: to_tunnel_conns(conns),
        failed: failed as TunnelDetailPart[],
      };
    }),
  ]);
  return build_loaded(service, (s) => ({ ...s, localSeed, startedSeed: startedSeed ?? null, localOs }));
}

/** The route's loader. The router has already percent-decoded the address's id segment once. */
export function tunnel_detail_loader({ params }: LoaderFunctionArgs): Promise<TunnelDetailData> {
  return load_tunnel_detail(params.id ?? '');
}
