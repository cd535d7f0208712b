// The link chain "本机 → 节点 → 公网" with its three figures: node latency, uptime and active connections.
import type { KeyboardEvent, ReactNode } from 'react';
import { Icon } from '../../ui/Icon';
import type { IconName } from '../../ui/icons';
import { CutText, Tip } from '../../ui/Tip';
import { format_compact_count, format_grouped_count } from './detail_format';
import { flows, TONE_COLOURS, type ChainCell, type ChainTone, type LinkChainState } from './link_chain';
import type { NodeLatency } from './node_latency';

function Badge({ tone, busy }: { tone: ChainTone; busy: boolean }) {
  const mark =
    tone === 'connecting' ? (
      <Icon name="spinner" size={10} stroke={2.6} className={busy ? 'td-spin' : undefined} />
    ) : tone === 'fault' ? (
      '!'
    ) : tone === 'on' ? (
      <Icon name="check" size={10} stroke={3} />
    ) : (
      '×'
    );
  return (
    <span className="td-badge" style={{ background: TONE_COLOURS[tone] }}>
      {mark}
    </span>
  );
}

interface CellProps {
  icon: IconName;
  head: string;
  cell: ChainCell;
  busy: boolean;
  under: string;
  onCopy?: () => void;
}

function Cell({ icon, head, cell, busy, under, onCopy }: CellProps) {
  const key = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    onCopy?.();
  };
  const copy = onCopy ? { role: 'button', tabIndex: 0, onClick: onCopy, onKeyDown: key } : {};
  const under_text = (
    <span className="td-cell-under mx-selectable" {...copy}>
      {under}
    </span>
  );
  return (
    <div className={onCopy ? 'td-cell copy' : 'td-cell'} data-tone={cell.tone}>
      <span className="td-cell-icon" style={{ color: TONE_COLOURS[cell.tone] }}>
        <Icon name={icon} size={20} />
        <Badge tone={cell.tone} busy={busy} />
      </span>
      <span className="td-cell-label">
        {head} · <b style={{ color: TONE_COLOURS[cell.tone] }}>{cell.label}</b>
      </span>
      {onCopy ? <Tip title="点击复制公网地址">{under_text}</Tip> : <CutText className="td-cell-under mx-selectable" text={under} />}
    </div>
  );
}

function Segment({ tone }: { tone: ChainTone }) {
  return (
    <svg className="td-seg" viewBox="0 0 100 6" preserveAspectRatio="none" aria-hidden="true" data-tone={tone}>
      <line
        x1="0"
        y1="3"
        x2="100"
        y2="3"
        stroke={TONE_COLOURS[tone]}
        strokeWidth="2"
        strokeDasharray={flows(tone) ? '6 4' : tone === 'off' ? '2 4' : undefined}
        className={tone === 'connecting' ? 'tp-busy' : flows(tone) ? 'tp-flow' : undefined}
        vectorEffect="non-scaling-stroke"
      />
    </svg>
  );
}

interface Props {
  chain: LinkChainState;
  localOs: string;
  node: string;
  ip: string;
  online: boolean;
  latency: NodeLatency;
  /** The uptime clock ("00:00:00" while the tunnel is not online here). */
  uptime: ReactNode;
  /** null when the connections could not be loaded. */
  connections: number | null;
  /** The node the tunnel moves to at its restart; `node` and `ip` are those its frpc is connected to. */
  nextNode?: string;
  onCopyIp: () => void;
}

export function LinkChainCard({ chain, localOs, node, ip, online, latency, uptime, connections, nextNode, onCopyIp }: Props) {
  const latencyText = !online || latency.latency === undefined ? '—' : latency.latency === null ? 'N/A' : `${latency.latency} ms`;
  const conns = online ? connections : 0;
  return (
    <section className="td-card td-chain" data-card="chain">
      <div className="td-chain-row">
        <Cell icon="monitor" head="本机" cell={chain.local} busy={chain.busy} under={localOs} />
        <Segment tone={chain.segments[0]} />
        <Cell icon="server" head="节点" cell={chain.node} busy={chain.busy} under={node} />
        <Segment tone={chain.segments[1]} />
        <Cell icon="globe" head="公网" cell={chain.net} busy={chain.busy} under={ip || '—'} onCopy={ip ? onCopyIp : undefined} />
      </div>
      {nextNode !== undefined && (
        <div className="td-chain-next" data-testid="next-node">
          <Icon name="info" size={14} />
          <CutText text={`重启后切换至 ${nextNode}`} />
        </div>
      )}
      <div className="td-figures">
        <div className="td-fig" data-fig="latency">
          <span className="td-fig-label">
            节点延迟
            <Tip title={latency.probing ? '正在探测…' : '重新探测延迟'}>
              <button
                type="button"
                className={latency.probing ? 'td-reprobe busy' : 'td-reprobe'}
                aria-label={latency.probing ? '正在探测…' : '重新探测延迟'}
                disabled={!online}
                onClick={latency.reprobe}
              >
                <Icon name="refresh" size={13} />
              </button>
            </Tip>
          </span>
          <b className="td-fig-value">{latencyText}</b>
        </div>
        <div className="td-fig" data-fig="uptime">
          <span className="td-fig-label">运行时长</span>
          <b className="td-fig-value">{uptime}</b>
        </div>
        <div className="td-fig" data-fig="conns">
          <span className="td-fig-label">活跃连接</span>
          <Tip title={conns !== null && conns > 999 ? format_grouped_count(conns) : undefined}>
            <b className="td-fig-value">{conns === null ? '—' : format_compact_count(conns)}</b>
          </Tip>
        </div>
      </div>
    </section>
  );
}
