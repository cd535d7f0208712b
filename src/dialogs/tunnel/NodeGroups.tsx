// The node list of the node pickers: the nodes that match the search, under a line per area.
import { Button, Spin } from 'antd';
import { Fragment, type ReactNode } from 'react';
import type { NodeOption } from '../../lib/view_models';
import { SearchInput } from '../../ui/SearchInput';
import { group_nodes_by_area } from './nodes';

export function NodeSearch({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  return <SearchInput className="tn-node-search" value={value} onChange={onChange} placeholder="搜索城市 / 节点…" aria-label="搜索节点" />;
}

/** In place of the node list while the nodes are not known: a spinner while they load, else the failure and "重试". */
export function NodesNotLoaded({ loading, onRetry }: { loading: boolean; onRetry: () => void }) {
  return (
    <div className="tn-node-empty" role="status">
      {loading ? (
        <Spin />
      ) : (
        <div className="tn-node-failed">
          节点信息加载失败
          <Button size="small" onClick={onRetry}>
            重试
          </Button>
        </div>
      )}
    </div>
  );
}

export function NodeGroups({ nodes, search, row }: { nodes: NodeOption[]; search: string; row: (node: NodeOption) => ReactNode }) {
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
