// "实时链路": this machine, the nodes its running tunnels use (three to a page) and the public
// network, joined by moving flow lines; beside it the traffic of today and of the week and three
// counters.
import { Button } from 'antd';
import { useState } from 'react';
import { split_bytes } from '../../lib/format';
import { Icon } from '../../ui/Icon';
import { CutText } from '../../ui/Tip';
import { node_page, step_page } from './connected_nodes';
import { EmptyState } from './EmptyState';
import type { OverviewNode, OverviewPageData } from './loader';
import { Sparkline } from './Sparkline';
import { load_percent, type OverviewCounts } from './summary';
import { TrailText } from './TrailText';
import { useCountUp } from './use_count_up';

/** Curves from the middle of one side to each of `count` rows on the other (mirrored for the right). */
function FlowLines({ count, side }: { count: number; side: 'left' | 'right' }) {
  const rows = Array.from({ length: count }, (_, i) => ((i + 0.5) / count) * 100);
  return (
    <svg className="ov-flow" viewBox="0 0 100 100" preserveAspectRatio="none" aria-hidden="true">
      {rows.map((y) => {
        const d = side === 'left' ? `M0 50 C50 50 50 ${y} 100 ${y}` : `M0 ${y} C50 ${y} 50 50 100 50`;
        return (
          <g key={y}>
            <path d={d} className="ov-flow-base" vectorEffect="non-scaling-stroke" />
            <path d={d} className="ov-flow-run tp-flow" vectorEffect="non-scaling-stroke" />
          </g>
        );
      })}
    </svg>
  );
}

function Endpoint({ icon, title, sub }: { icon: 'monitor' | 'globe'; title: string; sub: string }) {
  return (
    <div className="ov-end">
      <span className="ov-end-icon">
        <Icon name={icon} size={22} />
      </span>
      <b>{title}</b>
      <span className="ov-end-sub">{sub}</span>
    </div>
  );
}

function NodeChip({ node }: { node: OverviewNode }) {
  return (
    <div className="ov-node-chip">
      <CutText className="ov-node-chip-name" text={node.name} />
      <TrailText className="ov-node-chip-sub" head={node.isp || '—'} tail={` · 负载 ${load_percent(node.load)}%`} />
    </div>
  );
}

/** A byte figure; "—" when it could not be loaded. */
function Bytes({ label, bytes }: { label: string; bytes: number | null }) {
  const { num, unit } = split_bytes(useCountUp(bytes ?? 0));
  return (
    <div className="ov-bytes">
      <span className="ov-stat-label">{label}</span>
      <span className="ov-bytes-value">
        {bytes === null ? '—' : num}
        {bytes !== null && <small>{unit}</small>}
      </span>
    </div>
  );
}

interface Props {
  connected: OverviewNode[];
  traffic: OverviewPageData['traffic'];
  counts: OverviewCounts;
  nodeCount: number;
  tunnelCount: number;
  /** The nodes could not be loaded: their figures are "—" and the map says so. */
  nodesFailed?: boolean;
  /** The week's traffic could not be loaded: its figures are "—". */
  chartFailed?: boolean;
}

export function LiveLinkPanel({ connected, traffic, counts, nodeCount, tunnelCount, nodesFailed = false, chartFailed = false }: Props) {
  const [asked, setAsked] = useState(0);
  const page = node_page(connected, asked);
  // A page beyond the last one (the list shrank) falls back to the first for good.
  if (page.index !== asked) setAsked(page.index);
  const drawn = page.items.length > 0;
  return (
    <section className="ov-card ov-live" data-panel="live-link">
      <div className="ov-live-map">
        <header className="ov-card-head">
          <h2>实时链路 · 本机 → 节点 → 公网</h2>
          <div className="ov-pager">
            <span className="ov-pager-caption">{page.caption}</span>
            <Button size="small" disabled={page.pages <= 1} onClick={() => setAsked(step_page(page.index, page.pages, -1))}>
              上一批
            </Button>
            <Button size="small" disabled={page.pages <= 1} onClick={() => setAsked(step_page(page.index, page.pages, 1))}>
              下一批
            </Button>
          </div>
        </header>
        <div className={drawn ? 'ov-link-row' : 'ov-link-row empty'}>
          <Endpoint icon="monitor" title="本机" sub="127.0.0.1" />
          {drawn ? (
            <>
              <FlowLines count={page.items.length} side="left" />
              <div className="ov-link-nodes">
                {page.items.map((n, i) => (
                  <NodeChip key={`${page.index}-${i}`} node={n} />
                ))}
              </div>
              <FlowLines count={page.items.length} side="right" />
            </>
          ) : nodesFailed ? (
            <EmptyState className="ov-link-idle" hint="节点信息加载失败">
              <i className="ov-link-dash" />
            </EmptyState>
          ) : (
            <EmptyState className="ov-link-idle" title="尚未建立穿透" hint="在「隧道」页新建隧道连接开始穿透">
              <i className="ov-link-dash" />
            </EmptyState>
          )}
          <Endpoint icon="globe" title="公网" sub={drawn ? '已连通' : '待连通'} />
        </div>
      </div>
      <div className="ov-live-side">
        <div className="ov-bytes-row">
          <Bytes label="今日流量" bytes={chartFailed ? null : traffic.today} />
          <Bytes label="近 7 天" bytes={chartFailed ? null : traffic.week} />
        </div>
        <Sparkline series={traffic.spark} live={traffic.week > 0} />
        <div className="ov-counters">
          {[
            ['在线节点', nodesFailed ? '—' : `${counts.onlineNodes} / ${nodeCount}`],
            ['覆盖城市', nodesFailed ? '—' : `${counts.cities}`],
            ['在线隧道', `${counts.onlineTunnels} / ${tunnelCount}`],
          ].map(([label, value]) => (
            <div key={label}>
              <span className="ov-stat-label">{label}</span>
              <b>{value}</b>
            </div>
          ))}
        </div>
      </div>
    </section>
  );
}
