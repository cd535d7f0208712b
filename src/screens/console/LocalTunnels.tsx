// The tunnels whose frpc runs on this machine, each with its stop button, as the host knows them:
// shown under a screen's error, so that what runs here can be found and stopped while the service
// cannot be reached. Names are those last loaded; a tunnel never loaded shows its id.
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import type { TunnelHostStatus } from '../../lib/host/commands';
import { stop_tunnel } from '../../lib/tunnels/commands';
import { TUNNEL_STATUS_META, runs_here, tunnel_display_status } from '../../lib/tunnels/display_status';
import { tunnel_name } from '../../lib/tunnels/names';
import { useTunnelStatusMap } from '../../lib/tunnels/status_store';
import { StatusDot } from '../../ui/StatusDot';
import { StopTunnelButton } from '../../ui/StopTunnelButton';
import { CutText } from '../../ui/Tip';

type Keep = ReturnType<typeof useDropLate>;

/** `keep` is the list's: the row goes as soon as its tunnel stops, the outcome of its stop still shows. */
function LocalTunnel({ id, status, keep }: { id: string; status: TunnelHostStatus; keep: Keep }) {
  const command = useBusyGuard();
  const shown = tunnel_display_status(false, status, false);
  const name = tunnel_name(id);
  return (
    <li className="mx-local-row" data-tunnel={id}>
      <StatusDot status={shown} />
      <CutText className={name === undefined ? 'mx-local-name mx-local-id' : 'mx-local-name'} text={name ?? `ID ${id}`} />
      <span className="mx-local-status" style={{ color: TUNNEL_STATUS_META[shown].color }}>
        {TUNNEL_STATUS_META[shown].label}
      </span>
      <StopTunnelButton small status={status} busy={command.busy} onClick={() => void command.run(() => stop_tunnel(id, keep))} />
    </li>
  );
}

export function LocalTunnels() {
  const local = useTunnelStatusMap();
  const keep = useDropLate();
  const running = [...local].filter(([, status]) => runs_here(status));
  if (running.length === 0) return null;
  return (
    <section className="mx-local" aria-label="本机运行中的隧道">
      <div className="mx-local-title">本机运行中的隧道</div>
      <ul className="mx-local-list">
        {running.map(([id, status]) => (
          <LocalTunnel key={id} id={id} status={status} keep={keep} />
        ))}
      </ul>
    </section>
  );
}
