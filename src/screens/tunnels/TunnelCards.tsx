// The tunnel list as cards: status, the first mapping's way in and out, and three figures.
import { TUNNEL_STATUS_META } from '../../lib/tunnels/display_status';
import { Icon } from '../../ui/Icon';
import { StatusDot } from '../../ui/StatusDot';
import { ProtoChip } from '../../dialogs/tunnel/ProtoChip';
import type { TunnelListRow } from './rows';

function TunnelCard({ row, onOpen }: { row: TunnelListRow; onOpen: (id: string) => void }) {
  const meta = TUNNEL_STATUS_META[row.ds];
  const first = row.maps[0];
  return (
    <div className={row.ds === 'stopped' ? 'tn-card stopped' : 'tn-card'} data-tunnel={row.id}>
      <div className="tn-card-head">
        <StatusDot status={row.ds} />
        <div className="tn-card-title">
          <div className="tn-card-name">
            <span className="tn-name">{row.name}</span>
            {row.protos.map((p) => (
              <ProtoChip key={p} protocol={p} />
            ))}
          </div>
          <div className="tn-node-sub">
            {row.node}
            {row.ds === 'connected' ? ` · 已运行 ${row.uptimeText}` : ` · ${meta.label}`}
          </div>
        </div>
        <span className="tn-card-status" style={{ color: meta.color }}>
          {meta.label}
        </span>
      </div>
      <div className="tn-card-route">
        <div className="tn-card-end">
          <div className="tn-card-label">
            本地服务
            {row.maps.length > 1 && <span className="tn-card-count">{row.maps.length} 个端口</span>}
          </div>
          <div className="tn-card-addr">{first ? first.local : '—'}</div>
        </div>
        <Icon name="arrowRight" size={16} className="tn-card-arrow" />
        <div className="tn-card-end">
          <div className="tn-card-label">公网访问</div>
          <div className="tn-card-addr">{first ? first.remote : '—'}</div>
        </div>
      </div>
      <div className="tn-card-figs">
        <div>
          <span className="tn-card-label">客户端</span>
          <b>{row.os}</b>
        </div>
        <div>
          <span className="tn-card-label">端口数</span>
          <b>{row.maps.length}</b>
        </div>
        <div>
          <span className="tn-card-label">运行时长</span>
          <b>{row.online ? row.uptimeText : '—'}</b>
        </div>
      </div>
      <button type="button" className="tn-card-link" onClick={() => onOpen(row.id)}>
        查看详情
        <Icon name="chevR" size={14} />
      </button>
    </div>
  );
}

export function TunnelCards({ rows, onOpen }: { rows: TunnelListRow[]; onOpen: (id: string) => void }) {
  return (
    <div className="tn-cards">
      {rows.map((r) => (
        <TunnelCard key={r.id} row={r} onOpen={onOpen} />
      ))}
    </div>
  );
}
