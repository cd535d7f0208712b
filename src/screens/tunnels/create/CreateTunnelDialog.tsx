// Creating a tunnel: an access node (or the service's choice), a name, and its port mappings.
import { memo, useMemo, useRef, useState } from 'react';
import { add_tunnel } from '../../../lib/api/endpoints';
import { build_port_relation } from '../../../lib/api/port_relation';
import { useOpening } from '../../../lib/hooks/use_opening';
import { toast } from '../../../lib/toast';
import type { NodeOption } from '../../../lib/view_models';
import { Icon } from '../../../ui/Icon';
import { TierChip } from '../../../ui/TierChip';
import { DialogActions, DialogFrame } from '../../../dialogs/DialogFrame';
import { useMappingEntries } from '../../../dialogs/tunnel/mapping_entries';
import { load_percent } from '../../../dialogs/tunnel/nodes';
import { reply_outcome, report_failure } from '../../../dialogs/tunnel/outcome';
import { mentions_realname } from '../../../dialogs/tunnel/rules';
import { use_able_nodes, use_user_domains, type DomainChoices, type NodeChoices } from '../../../dialogs/tunnel/service_lists';
import { useDialogRequest } from '../../../dialogs/use_dialog_request';
import { NodePicker, type NodeChoice } from './NodePicker';
import { PortMappingList } from './PortMappingList';
import { TunnelNameField, type TunnelNameCheck } from './TunnelNameField';
import '../../../dialogs/tunnel/tunnel_dialogs.css';

export const CREATE_DIALOG_WIDTH = 900;

const NO_NODES: NodeOption[] = [];

export interface CreateTunnelDialogProps {
  open: boolean;
  nodes: NodeOption[];
  /** The opener could not load the nodes: the dialog loads them itself, and creates nothing until it has. */
  nodesFailed?: boolean;
  hasActivePlan: boolean;
  hasVerifiedIdentity: boolean;
  /** The service asked for real-name verification: the opener closes this dialog and shows its gate. */
  onNeedRealname: () => void;
  onClose: () => void;
  /** A tunnel was created: the opener reloads its data. */
  onDone: () => void;
}

export function CreateTunnelDialog(props: CreateTunnelDialogProps) {
  const opening = useOpening(props.open);
  const domains = use_user_domains(props.open && props.hasActivePlan && props.hasVerifiedIdentity);
  const own = use_able_nodes(props.open && !!props.nodesFailed);
  const given = useMemo<NodeChoices>(() => ({ known: props.nodes, failed: false, reload: () => {} }), [props.nodes]);
  return <CreateTunnelForm key={opening} {...props} nodes={props.nodesFailed ? own : given} domains={domains} />;
}

const PickSummary = memo(function PickSummary({ choice, nodes }: { choice: NodeChoice; nodes: NodeOption[] }) {
  if (choice === 'auto') {
    return (
      <span className="tn-pick">
        <Icon name="route" size={15} />
        自动分配最优节点
      </span>
    );
  }
  const node = nodes.find((n) => n.nodeID === choice);
  if (!node) return <span className="tn-pick">请选择接入节点</span>;
  const pct = load_percent(node.load);
  return (
    <span className="tn-pick">
      已选{'\u00a0'}
      <TierChip label={node.tier} />
      <b className="tn-pick-name">{node.name}</b>
      {node.online && (
        <span className="tn-pick-stat">
          {` ${node.onlineCount ?? 0} 在线`}
          {pct !== null && ` · 负载 ${pct}%`}
        </span>
      )}
    </span>
  );
});

// What typing changes (the name, a mapping, the node search) is kept in the field, card or column
// that shows it, so that the dialog itself renders only when the node choice or the busy state
// changes.
function CreateTunnelForm({
  open,
  nodes: choices,
  hasActivePlan,
  hasVerifiedIdentity,
  onNeedRealname,
  onClose,
  onDone,
  domains,
}: Omit<CreateTunnelDialogProps, 'nodes'> & {
  nodes: NodeChoices;
  domains: DomainChoices;
}) {
  const known = choices.known;
  const nodes = known ?? NO_NODES;
  const [choice, setChoice] = useState<NodeChoice>('auto');
  const nameField = useRef<TunnelNameCheck>(null);
  const mappings = useMappingEntries();
  const { busy, send } = useDialogRequest();
  const node = choice === 'auto' ? null : (nodes.find((n) => n.nodeID === choice) ?? null);

  // The checks run before the request, so that a refused form never flashes the busy state; a
  // press while the request runs is ignored. Nothing is created before the nodes are known.
  const submit = () => {
    if (known === null) return;
    if (!hasActivePlan) {
      toast().warning('请先购买订阅后再创建隧道');
      return;
    }
    if (!hasVerifiedIdentity) {
      onNeedRealname();
      return;
    }
    const name = nameField.current?.check() ?? null;
    const failing = mappings.validate({ kind: 'node', node });
    if (name === null || failing) {
      toast().warning('请完善隧道名称与端口必填项');
      return;
    }
    void send(async (keep) => {
      const outcome = await reply_outcome(
        keep(
          add_tunnel({
            tunnel_name: name,
            node_id: choice === 'auto' ? undefined : choice,
            port_relation: build_port_relation(mappings.list()),
          }),
        ),
      );
      if (outcome.ok) {
        toast().success('隧道创建成功');
        onDone();
        onClose();
      } else if (mentions_realname(outcome.msg)) onNeedRealname();
      else report_failure(outcome, '创建失败');
    });
  };

  return (
    <DialogFrame
      open={open}
      title="创建隧道"
      width={CREATE_DIALOG_WIDTH}
      className="tn-create"
      busy={busy}
      onClose={onClose}
      onSubmit={submit}
      footerStart={
        known === null ? (
          // No node is offered before the nodes are known, not even the automatic choice.
          <span className="tn-pick">{choices.failed ? '节点信息加载失败' : '正在加载节点…'}</span>
        ) : (
          <PickSummary choice={choice} nodes={nodes} />
        )
      }
      footer={<DialogActions onCancel={onClose} confirmText="创建" onConfirm={submit} busy={busy} disabled={known === null} />}
    >
      <div className="tn-create-body">
        <NodePicker nodes={choices} choice={choice} onChoose={setChoice} />
        <div className="tn-create-form">
          <TunnelNameField ref={nameField} />
          <div className="tn-col-title tn-section-title">
            端口映射<span className="tn-req">*</span>
          </div>
          <PortMappingList mappings={mappings} udpDisabled={!!node?.disabledUdp} domains={domains} />
        </div>
      </div>
    </DialogFrame>
  );
}
