// The tunnel list as cards: status, the first mapping's way in and out, and three figures.
import { TUNNEL_STATUS_META } from '../../lib/tunnels/display_status';
import { uptime_clock, useNow } from '../../lib/tunnels/uptime';
import { Icon } from '../../ui/Icon';
import { StatusDot } from '../../ui/StatusDot';
import { PendingRestartTag } from '../../ui/PendingRestartTag';
import { CutText } from '../../ui/Tip';
import { ProtoChip } from '../../dialogs/tunnel/ProtoChip';
import { NoMatch } from './NoMatch';
import type { TunnelListRow } from './rows';

interface CardProps {
  row: TunnelListRow;
  fresh: boolean;
  onOpen: (id: string) => void;
}

function TunnelCard({ row, fresh, onOpen }: CardProps) {
  const meta = TUNNEL_STATUS_META[row.ds];
  const first = row.maps[0];
  // Each card keeps its own clock: a tick renders the card, not the list around it.
  const uptime = uptime_clock(row.startedAt, useNow(row.startedAt !== null), '—');
  const classes = ['tn-card', row.ds === 'stopped' && 'stopped', fresh && 'tn-fresh'].filter(Boolean).join(' ');
  return (
    <div className={classes} data-tunnel={row.id}>
      <div className="tn-card-head">
        <StatusDot status={row.ds} />
        <div className="tn-card-title">
          <div className="tn-card-name">
            <CutText className="tn-name" text={row.name} />
            {row.protos.map((p) => (
              <ProtoChip key={p} protocol={p} />
            ))}
          </div>
          <CutText className="tn-node-sub" text={`${row.node}${row.ds === 'connected' ? ` · 已运行 ${uptime}` : ` · ${meta.label}`}`} />
        </div>
        <span className="tn-card-status" style={{ color: meta.color }}>
          {meta.label}
          {row.pendingRestart && <PendingRestartTag nextNode={row.pendingRestart.nextNode} />}
        </span>
      </div>
      <div className="tn-card-route">
        <div className="tn-card-end">
          <div className="tn-card-label">
            本地服务
            {row.maps.length > 1 && <span className="tn-card-count">{row.maps.length} 个端口</span>}
          </div>
          <CutText className="tn-card-addr" text={first ? first.local : '—'} />
        </div>
        <Icon name="arrowRight" size={16} className="tn-card-arrow" />
        <div className="tn-card-end">
          <div className="tn-card-label">公网访问</div>
          <CutText className="tn-card-addr" text={first ? first.remote : '—'} />
        </div>
      </div>
      <div className="tn-card-figs">
        <div>
          <span className="tn-card-label">客户端</span>
          <CutText className="tn-card-fig" text={row.os} />
        </div>
        <div>
          <span className="tn-card-label">端口数</span>
          <b className="tn-card-fig">{row.maps.length}</b>
        </div>
        <div>
          <span className="tn-card-label">运行时长</span>
          <b className="tn-card-fig">{uptime}</b>
        </div>
      </div>
      <button type="button" className="tn-card-link" onClick={() => onOpen(row.id)}>
        查看详情
        <Icon name="chevR" size={14} />
      </button>
    </div>
  );
}

interface Props {
  rows: TunnelListRow[];
  /** The tunnel just created, marked for a moment. */
  fresh: string | null;
  onOpen: (id: string) => void;
}

export function TunnelCards({ rows, fresh, onOpen }: Props) {
  if (rows.length === 0) return <NoMatch />;
  return (
    <div className="tn-cards">
      {rows.map((r) => (
        <TunnelCard key={r.id} row={r} fresh={r.id === fresh} onOpen={onOpen} />
      ))}
    </div>
  );
}
