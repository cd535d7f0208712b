// The creation dialog's left column: the automatic choice and the nodes by area, with its own
// search. Typing in the search renders this column alone; a row renders only when its node or
// whether it is chosen changes.
import { memo, useState } from 'react';
import type { NodeOption } from '../../../lib/view_models';
import { Icon } from '../../../ui/Icon';
import { LoadBar } from '../../../ui/LoadBar';
import { TierChip } from '../../../ui/TierChip';
import { KnownNodeGroups, NodeSearch } from '../../../dialogs/tunnel/NodeGroups';
import type { NodeChoices } from '../../../dialogs/tunnel/service_lists';

export type NodeChoice = 'auto' | number;

interface Props {
  nodes: NodeChoices;
  choice: NodeChoice;
  /** The same function between renders. */
  onChoose: (choice: NodeChoice) => void;
}

const NodeRow = memo(function NodeRow({
  node: n,
  chosen,
  onChoose,
}: {
  node: NodeOption;
  chosen: boolean;
  onChoose: (choice: NodeChoice) => void;
}) {
  return (
    <button
      type="button"
      className={['tn-node', chosen ? 'on' : '', n.online ? '' : 'off'].filter(Boolean).join(' ')}
      aria-disabled={!n.online}
      aria-pressed={chosen}
      onClick={() => {
        if (n.online) onChoose(n.nodeID);
      }}
    >
      <TierChip label={n.tier} />
      <span className="tn-node-main">
        <span className="tn-node-name" title={n.name}>
          {n.name}
        </span>
        <span className="tn-node-line">
          <span className="tn-node-stat">{n.online ? `${n.onlineCount ?? 0} 在线` : '离线'}</span>
          {n.online && n.load != null && <LoadBar load={n.load} />}
        </span>
      </span>
    </button>
  );
});

export const NodePicker = memo(function NodePicker({ nodes, choice, onChoose }: Props) {
  const [search, setSearch] = useState('');
  return (
    <div className="tn-create-nodes">
      <div className="tn-col-head">
        <span className="tn-col-title">
          接入节点<span className="tn-req">*</span>
        </span>
        <NodeSearch value={search} onChange={setSearch} />
      </div>
      <div className="tn-node-list">
        <button
          type="button"
          className={choice === 'auto' ? 'tn-node tn-node-auto on' : 'tn-node tn-node-auto'}
          onClick={() => onChoose('auto')}
        >
          <Icon name="route" size={16} />
          <span className="tn-node-auto-text">
            <span className="tn-node-name">自动分配</span>
            <span className="tn-node-line">按负载与在线择优</span>
          </span>
        </button>
        <KnownNodeGroups nodes={nodes} search={search} row={(n) => <NodeRow node={n} chosen={choice === n.nodeID} onChoose={onChoose} />} />
      </div>
    </div>
  );
});
