// Moving a tunnel to another access node.
import { useState } from 'react';
import { migrate_tunnel } from '../../lib/api/endpoints';
import { useOpening } from '../../lib/hooks/use_opening';
import { toast } from '../../lib/toast';
import type { NodeOption } from '../../lib/view_models';
import { LoadBar } from '../../ui/LoadBar';
import { TierChip } from '../../ui/TierChip';
import { DialogActions, DialogFrame } from '../DialogFrame';
import { useDialogRequest } from '../use_dialog_request';
import { KnownNodeGroups, NodeSearch } from './NodeGroups';
import { reply_outcome, report_failure } from './outcome';
import { use_able_nodes, type NodeChoices } from './service_lists';
import './tunnel_dialogs.css';

export interface MigrateNodeDialogProps {
  open: boolean;
  tunnelId: string;
  /** The name of the tunnel's current node. */
  current: string;
  onClose: () => void;
  onDone: () => void;
}

export function MigrateNodeDialog(props: MigrateNodeDialogProps) {
  const opening = useOpening(props.open);
  const nodes = use_able_nodes(props.open);
  return <MigrateForm key={opening} {...props} nodes={nodes} />;
}

/** Whether the node can be chosen as the target: online, and not the one the tunnel is on. */
const selectable = (n: NodeOption, current: string) => n.online && n.name !== current;

function NodeRow({ node, current, chosen, onChoose }: { node: NodeOption; current: string; chosen: boolean; onChoose: () => void }) {
  const can = selectable(node, current);
  let side;
  if (!node.online) side = <span className="tn-tag">离线</span>;
  else if (node.name === current) side = <span className="tn-tag tn-tag-current">当前</span>;
  else
    side = (
      <>
        <span className="tn-node-stat">{node.onlineCount ?? 0} 在线</span>
        <LoadBar load={node.load} />
      </>
    );
  return (
    <button
      type="button"
      role="radio"
      aria-checked={chosen}
      aria-disabled={!can}
      className={['tn-node', chosen ? 'on' : '', can ? '' : 'off'].filter(Boolean).join(' ')}
      onClick={() => {
        if (can) onChoose();
      }}
    >
      <span className="tn-radio" />
      <TierChip label={node.tier} />
      <span className="tn-node-name">{node.name}</span>
      <span className="tn-node-side">{side}</span>
    </button>
  );
}

function MigrateForm({
  open,
  tunnelId,
  current,
  onClose,
  onDone,
  nodes,
}: MigrateNodeDialogProps & { nodes: NodeChoices }) {
  const [chosenId, setChosenId] = useState<number | null>(null);
  const [search, setSearch] = useState('');
  const { busy, send } = useDialogRequest();
  const chosen = nodes.known?.find((n) => n.nodeID === chosenId && selectable(n, current)) ?? null;

  const submit = () =>
    send(async (keep) => {
      if (!chosen) return;
      const outcome = await reply_outcome(keep(migrate_tunnel(tunnelId, chosen.nodeID)));
      if (outcome.ok) {
        toast().success('已迁移节点');
        onDone();
        onClose();
      } else report_failure(outcome, '迁移失败');
    });

  return (
    <DialogFrame
      open={open}
      title="迁移节点"
      subtitle="迁移后隧道将在新节点上重建，公网入口（远程端口）可能变化。"
      width={520}
      className="tn-migrate-dlg"
      busy={busy}
      onClose={onClose}
      onSubmit={submit}
      footerStart={
        chosen ? (
          <span className="tn-pick">
            迁移到 <b className="tn-pick-name">{chosen.name}</b>
          </span>
        ) : (
          '请选择目标节点'
        )
      }
      footer={<DialogActions onCancel={onClose} confirmText="确认迁移" onConfirm={submit} busy={busy} disabled={!chosen} />}
    >
      <NodeSearch value={search} onChange={setSearch} />
      <div className="tn-node-list tn-migrate-list" role="radiogroup" aria-label="目标节点">
        <KnownNodeGroups
          nodes={nodes}
          search={search}
          row={(n) => <NodeRow node={n} current={current} chosen={chosen?.nodeID === n.nodeID} onChoose={() => setChosenId(n.nodeID)} />}
        />
      </div>
    </DialogFrame>
  );
}
