// The account's tunnels with their live status, or the service's nodes ordered by availability,
// tier and load, with a search over node names and cities.
import { Input } from 'antd';
import { useMemo, useState } from 'react';
import { as_run_here } from '../../lib/tunnels/as_run_here';
import { tunnel_display_status } from '../../lib/tunnels/display_status';
import type { PendingRestarts } from '../../lib/tunnels/pending_restart';
import type { TunnelStatusMap } from '../../lib/tunnels/status_store';
import { Icon } from '../../ui/Icon';
import { LoadBar } from '../../ui/LoadBar';
import { SegmentedControl } from '../../ui/SegmentedControl';
import { PendingRestartTag } from '../../ui/PendingRestartTag';
import { OnlineDot, StatusDot } from '../../ui/StatusDot';
import { TierChip } from '../../ui/TierChip';
import { CutText } from '../../ui/Tip';
import { EmptyState } from './EmptyState';
import type { OverviewNode, OverviewTunnel } from './loader';
import { load_percent, type OverviewCounts } from './summary';
import { TrailText } from './TrailText';

type View = 'tunnels' | 'nodes';

/** The nodes whose name or city contains the search text (ignoring case and surrounding space). */
export function filter_nodes(nodes: OverviewNode[], search: string): OverviewNode[] {
  const q = search.trim().toLowerCase();
  if (!q) return nodes;
  return nodes.filter((n) => n.name.toLowerCase().includes(q) || (n.city ?? '').toLowerCase().includes(q));
}

function TunnelRows({ tunnels, local, pending }: { tunnels: OverviewTunnel[]; local: TunnelStatusMap; pending: PendingRestarts }) {
  if (tunnels.length === 0) return <EmptyState title="尚未创建隧道" hint="在「隧道」页新建第一条隧道连接" />;
  return (
    <ul className="ov-rows">
      {tunnels.map((t) => {
        // A change that waits for the restart: the node and protocol its frpc runs, marked.
        const here = as_run_here(t, local.get(t.id), pending);
        return (
          <li key={t.id} className="ov-row" data-tunnel={t.id}>
            <StatusDot status={tunnel_display_status(t.locked, local.get(t.id), t.online)} />
            <CutText className="ov-row-name" text={t.name} />
            {here.restart && <PendingRestartTag nextNode={here.restart.nextNode} />}
            <TrailText className="ov-row-sub" head={here.node} tail={` · ${here.protos[0] ?? 'TCP'}`} />
          </li>
        );
      })}
    </ul>
  );
}

function NodeRows({ nodes, failed }: { nodes: OverviewNode[]; failed: boolean }) {
  const [search, setSearch] = useState('');
  const shown = useMemo(() => filter_nodes(nodes, search), [nodes, search]);
  if (failed) return <EmptyState hint="节点信息加载失败" />;
  if (nodes.length === 0) return <EmptyState title="暂无可用节点" hint="订阅生效后自动分配可用节点" />;
  return (
    <>
      <Input
        className="ov-search"
        size="small"
        allowClear
        prefix={<Icon name="search" size={14} color="var(--mx-sub)" />}
        placeholder="搜索节点 / 城市…"
        aria-label="搜索节点或城市"
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      {shown.length === 0 ? (
        <EmptyState hint="没有匹配的节点" />
      ) : (
        <ul className="ov-rows">
          {shown.map((n, i) => (
            <li key={`${n.name}-${i}`} className="ov-row" data-node={n.name}>
              <OnlineDot online={n.online} />
              <span className="ov-row-main">
                <CutText className="ov-row-name" text={n.name} />
                <TierChip label={n.level} />
              </span>
              <TrailText className="ov-row-sub" head={n.isp || '—'} tail={` · 在线 ${n.onlineCount ?? 0}`} />
              <LoadBar load={n.load} />
              <span className="ov-row-pct">{load_percent(n.load)}%</span>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

interface Props {
  tunnels: OverviewTunnel[];
  nodes: OverviewNode[];
  local: TunnelStatusMap;
  /** Tunnels whose change waits for their restart. */
  pending?: PendingRestarts;
  counts: OverviewCounts;
  /** The nodes could not be loaded: their tab says so and its figures are "—". */
  nodesFailed?: boolean;
}

export function NodesTunnelsCard({ tunnels, nodes, local, pending = new Map(), counts, nodesFailed = false }: Props) {
  const [view, setView] = useState<View>('tunnels');
  const unknown = view === 'nodes' && nodesFailed;
  const [online, all] = unknown
    ? ['—', '—']
    : view === 'tunnels'
      ? [counts.onlineTunnels, tunnels.length]
      : [counts.onlineNodes, nodes.length];
  return (
    <section className="ov-card ov-list-card" data-panel="nodes-tunnels">
      <header className="ov-card-head">
        <SegmentedControl<View>
          value={view}
          onChange={setView}
          options={[
            { value: 'tunnels', label: `隧道 ${tunnels.length}` },
            { value: 'nodes', label: `节点 ${nodesFailed ? '—' : nodes.length}` },
          ]}
        />
        <span className="ov-online">
          在线 {online} / {all}
        </span>
      </header>
      <div className="ov-list-body">
        {view === 'tunnels' ? (
          <TunnelRows tunnels={tunnels} local={local} pending={pending} />
        ) : (
          <NodeRows nodes={nodes} failed={nodesFailed} />
        )}
      </div>
      <footer className="ov-list-foot">
        {view === 'tunnels' ? `共 ${all} 条隧道 · ${online} 在线` : `共 ${all} 个节点 · ${online} 在线`}
      </footer>
    </section>
  );
}
