// The tunnel list as a table: one row per tunnel, a click opens its detail screen.
import { TUNNEL_STATUS_META } from '../../lib/tunnels/display_status';
import { Icon } from '../../ui/Icon';
import { StatusDot } from '../../ui/StatusDot';
import { PendingRestartTag } from '../../ui/PendingRestartTag';
import { CutText, Tip } from '../../ui/Tip';
import { ProtoChip } from '../../dialogs/tunnel/ProtoChip';
import { NoMatch } from './NoMatch';
import { local_port_text, type TunnelListRow } from './rows';

interface Props {
  rows: TunnelListRow[];
  total: number;
  /** The tunnel just created, marked for a moment. */
  fresh: string | null;
  onOpen: (id: string) => void;
}

export function TunnelTable({ rows, total, fresh, onOpen }: Props) {
  return (
    <div className="tn-table" role="table" aria-label="隧道列表">
      <div className="tn-tr tn-thead" role="row">
        <span role="columnheader" aria-label="状态点" />
        <span role="columnheader">名称 / 节点</span>
        <span role="columnheader">协议</span>
        <span role="columnheader">本地端口</span>
        <span role="columnheader">状态</span>
        <span role="columnheader" aria-label="操作" />
      </div>
      {rows.map((r) => {
        const meta = TUNNEL_STATUS_META[r.ds];
        const classes = ['tn-tr tn-row', r.ds === 'stopped' && 'stopped', r.id === fresh && 'tn-fresh'].filter(Boolean).join(' ');
        return (
          <Tip key={r.id} title="点击查看详情" placement="topLeft">
            <div className={classes} role="row" data-tunnel={r.id} onClick={() => onOpen(r.id)}>
              <span role="cell">
                <StatusDot status={r.ds} />
              </span>
              <span role="cell" className="tn-cell-name">
                <CutText className="tn-name" text={r.name} />
                <CutText className="tn-node-sub" text={r.node} />
              </span>
              <span role="cell" className="tn-cell-chips">
                {r.protos.map((p) => (
                  <ProtoChip key={p} protocol={p} />
                ))}
              </span>
              <span role="cell" className="tn-cell-ports">
                {r.maps.map((m) => (
                  <span key={m.id} className="tn-port">
                    {local_port_text(m)}
                  </span>
                ))}
              </span>
              <span role="cell" className="tn-cell-status" style={{ color: meta.color }}>
                {meta.short}
                {r.pendingRestart && <PendingRestartTag nextNode={r.pendingRestart.nextNode} />}
              </span>
              <span role="cell">
                <Tip title="查看详情">
                  <button
                    type="button"
                    className="tn-more"
                    aria-label="查看详情"
                    onClick={(e) => {
                      e.stopPropagation();
                      onOpen(r.id);
                    }}
                  >
                    <Icon name="dots" size={16} />
                  </button>
                </Tip>
              </span>
            </div>
          </Tip>
        );
      })}
      {rows.length === 0 && <NoMatch />}
      <div className="tn-table-foot">
        显示 {rows.length} / {total} 条隧道
      </div>
    </div>
  );
}
