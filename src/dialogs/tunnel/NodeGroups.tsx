// The node list of the node pickers: the nodes that match the search, under a line per area.
import { Button, Spin } from 'antd';
import { Fragment, type ReactNode } from 'react';
import type { NodeOption } from '../../lib/view_models';
import { SearchInput } from '../../ui/SearchInput';
import { group_nodes_by_area } from './nodes';
import type { NodeChoices } from './service_lists';

export function NodeSearch({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  return <SearchInput className="tn-node-search" value={value} onChange={onChange} placeholder="搜索城市 / 节点…" aria-label="搜索节点" />;
}

/** The failure of a node list's load, with "重试". */
function NodesFailed({ onRetry }: { onRetry: () => void }) {
  return (
    <div className="tn-node-failed">
      节点信息加载失败
      <Button size="small" onClick={onRetry}>
        重试
      </Button>
    </div>
  );
}

interface KnownNodesProps {
  nodes: NodeChoices;
  search: string;
  row: (node: NodeOption) => ReactNode;
}

/**
 * The node list as far as it is known: a spinner while it loads; the failure and "重试" when it
 * could not be loaded; the nodes of an earlier load under that failure, marked by it, when a
 * reload failed; else the nodes.
 */
export function KnownNodeGroups({ nodes, search, row }: KnownNodesProps) {
  if (nodes.known === null) {
    return (
      <div className="tn-node-empty" role="status">
        {nodes.failed ? <NodesFailed onRetry={nodes.reload} /> : <Spin />}
      </div>
    );
  }
  return (
    <>
      {nodes.failed && (
        <div className="tn-node-kept" role="status">
          <NodesFailed onRetry={nodes.reload} />
        </div>
      )}
      <NodeGroups nodes={nodes.known} search={search} row={row} />
    </>
  );
}

function NodeGroups({ nodes, search, row }: { nodes: NodeOption[]; search: string; row: (node: NodeOption) => ReactNode }) {
  const groups = group_nodes_by_area(nodes, search);
  if (!groups.length) return <div className="tn-node-empty">{nodes.length ? '无匹配节点' : '暂无可用节点'}</div>;
  return (
    <>
      {groups.map(([area, list]) => (
        <Fragment key={area}>
          <div className="tn-node-area">
            <span>{area}</span>
            <span>{list.length} 个</span>
          </div>
          {list.map((n) => (
            <Fragment key={n.nodeID}>{row(n)}</Fragment>
          ))}
        </Fragment>
      ))}
    </>
  );
}
