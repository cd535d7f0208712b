// Port mappings of an existing tunnel: adding several at once, or editing or deleting one.
import { Button, Input } from 'antd';
import { useCallback, useState } from 'react';
import { add_port_mappings, delete_port_mapping, patch_port_mapping } from '../../lib/api/endpoints';
import { build_port_relation, is_web_protocol, type MappingProtocol } from '../../lib/api/port_relation';
import { useOpening } from '../../lib/hooks/use_opening';
import { toast } from '../../lib/toast';
import { DialogActions, DialogFrame } from '../DialogFrame';
import { useDialogRequest } from '../use_dialog_request';
import { Field, FieldRow } from './Field';
import { MappingCardList } from './MappingCardList';
import { ProtocolChoice, type EntryFields } from './MappingCard';
import { useEntries, useMappingEntries, type MappingEntries } from './mapping_entries';
import { reply_outcome, report_failure } from './outcome';
import { PortInput } from './PortInput';
import { PortMappingFields } from './PortMappingFields';
import { has_errors, validate_mapping_edit, type MappingEditErrors, type MappingEditFields } from './rules';
import { use_able_nodes, use_user_domains, type DomainChoices } from './service_lists';
import './tunnel_dialogs.css';

export const MAPPING_DIALOG_WIDTH = 560;

/** The mapping to edit, as the service holds it. */
export interface MappingToEdit {
  id: number;
  protocol: string;
  local_ip?: string;
  local_port?: number | string;
  /** Absent when the mapping has none. */
  remote_port?: number | string;
  /** The mapping's own remark ("" or absent when it has none), never the name shown for it. */
  remark?: string;
  /** The public domain of an HTTP or HTTPS mapping; absent when none. */
  domain?: string;
}

export interface PortMappingDialogProps {
  open: boolean;
  tunnelId: string;
  /** Absent: the dialog adds mappings. Given: it edits or deletes this one. */
  edit?: MappingToEdit;
  /** The name of the tunnel's node: UDP cannot be added on a node without it. */
  node?: string;
  onClose: () => void;
  /** A change was made: the opener reloads its data. */
  onDone: () => void;
}

export function PortMappingDialog(props: PortMappingDialogProps) {
  const opening = useOpening(props.open);
  const adding = !props.edit;
  const domains = use_user_domains(props.open && adding);
  const nodes = use_able_nodes(props.open && adding && !!props.node);
  const udpDisabled = !!nodes.known?.find((n) => n.name === props.node)?.disabledUdp;
  if (props.edit) return <EditMapping key={opening} {...props} edit={props.edit} />;
  return <AddMappings key={opening} {...props} domains={domains} udpDisabled={udpDisabled} />;
}

/** The footer's count of entries to add. */
function PendingCount({ store }: { store: MappingEntries }) {
  const count = useEntries(store, (s) => s.keys.length);
  return (
    <span>
      共 <b>{count}</b> 条待添加
    </span>
  );
}

function AddMappings({
  open,
  tunnelId,
  onClose,
  onDone,
  domains,
  udpDisabled,
}: PortMappingDialogProps & { domains: DomainChoices; udpDisabled: boolean }) {
  const mappings = useMappingEntries();
  const { busy, send } = useDialogRequest();

  // The check runs before the request, so that a refused form never flashes the busy state.
  const submit = () => {
    const failing = mappings.validate({ kind: 'range' });
    if (failing) {
      mappings.open(failing.key);
      return;
    }
    void send(async (keep) => {
      const outcome = await reply_outcome(keep(add_port_mappings(tunnelId, build_port_relation(mappings.list()))));
      if (outcome.ok) {
        toast().success('端口已添加');
        onDone();
        onClose();
      } else report_failure(outcome, '操作失败');
    });
  };

  // Removing a card opens the first.
  const remove = useCallback((key: number) => mappings.remove(key, true), [mappings]);
  const fields = useCallback<EntryFields>(
    (own) => <PortMappingFields {...own} domains={domains} udpDisabled={udpDisabled} />,
    [domains, udpDisabled],
  );

  return (
    <DialogFrame
      open={open}
      title="新增端口"
      subtitle="为该隧道添加端口映射 · 可一次添加多条"
      width={MAPPING_DIALOG_WIDTH}
      className="tn-mapping-dlg"
      busy={busy}
      onClose={onClose}
      onSubmit={submit}
      footerStart={<PendingCount store={mappings} />}
      footer={<DialogActions onCancel={onClose} confirmText="确定添加" onConfirm={submit} busy={busy} />}
    >
      <MappingCardList store={mappings} onRemove={remove} lastRemove="disabled" fields={fields} addLabel={() => '添加端口'} />
    </DialogFrame>
  );
}

const text_of = (v: number | string | undefined | null): string => (v === undefined || v === null ? '' : String(v));

function fields_of(m: MappingToEdit): MappingEditFields {
  return { local_ip: m.local_ip ?? '', local_port: text_of(m.local_port), remote_port: text_of(m.remote_port), remark: m.remark ?? '' };
}

const signature = (m: MappingToEdit): string =>
  JSON.stringify([m.id, m.protocol, m.local_ip, m.local_port, m.remote_port, m.remark, m.domain]);

function EditMapping({ open, edit, onClose, onDone }: PortMappingDialogProps & { edit: MappingToEdit }) {
  const protocol = (edit.protocol || 'tcp').toLowerCase() as MappingProtocol;
  const web = is_web_protocol(protocol);
  const [filledFrom, setFilledFrom] = useState(() => signature(edit));
  const [fields, setFields] = useState(() => fields_of(edit));
  const [errors, setErrors] = useState<MappingEditErrors>({});
  const [asked, setAsked] = useState(false);
  // Saving and deleting: one request at a time, each from its own footer.
  const { busy, send } = useDialogRequest();

  // A different mapping given while open: its values replace the form's.
  if (signature(edit) !== filledFrom) {
    setFilledFrom(signature(edit));
    setFields(fields_of(edit));
    setErrors({});
  }

  const bind = (field: keyof MappingEditFields) => ({
    value: fields[field],
    onChange: (e: { target: { value: string } }) => {
      const value = e.target.value;
      setFields((f) => ({ ...f, [field]: value }));
      setErrors((all) => {
        if (!all[field]) return all;
        const rest = { ...all };
        delete rest[field];
        return rest;
      });
    },
    status: errors[field] ? ('error' as const) : undefined,
  });

  const save = () => {
    const found = validate_mapping_edit(fields, protocol);
    setErrors(found);
    if (has_errors(found)) return;
    void send(async (keep) => {
      const remote = fields.remote_port.trim();
      const remark = fields.remark.trim();
      const outcome = await reply_outcome(
        keep(
          patch_port_mapping({
            id: edit.id,
            local_ip: fields.local_ip.trim(),
            local_port: Number(fields.local_port.trim()),
            remote_port: !web && remote ? Number(remote) : undefined,
            remark: remark || undefined,
            http: web,
          }),
        ),
      );
      if (outcome.ok) {
        toast().success('端口已修改');
        onDone();
        onClose();
      } else report_failure(outcome, '操作失败');
    });
  };

  const remove = () =>
    send(async (keep) => {
      const outcome = await reply_outcome(keep(delete_port_mapping(edit.id)));
      if (outcome.ok) {
        toast().success('端口已删除');
        onDone();
        onClose();
      } else {
        report_failure(outcome, '删除失败');
        setAsked(false);
      }
    });

  const remark = (
    <Field label="备注" optional error={errors.remark}>
      <Input {...bind('remark')} placeholder="便于识别" aria-label="备注" />
    </Field>
  );

  return (
    <DialogFrame
      open={open}
      title="修改端口"
      subtitle="修改该隧道的端口映射"
      width={MAPPING_DIALOG_WIDTH}
      className="tn-mapping-dlg"
      busy={busy}
      onClose={onClose}
      onSubmit={asked ? undefined : save}
      footerStart={
        asked ? (
          <span className="tn-danger-note">删除该映射后不可恢复</span>
        ) : (
          <Button danger type="text" className="tn-foot-danger" disabled={busy} onClick={() => setAsked(true)}>
            删除映射
          </Button>
        )
      }
      footer={
        asked ? (
          <DialogActions onCancel={() => setAsked(false)} confirmText="确认删除" onConfirm={remove} busy={busy} danger />
        ) : (
          <DialogActions onCancel={onClose} confirmText="确定" onConfirm={save} busy={busy} />
        )
      }
    >
      <div className="tn-fields">
        <Field label="协议" lock="创建后不可更改">
          <ProtocolChoice value={protocol} disabled />
        </Field>
        {web && edit.domain && (
          <Field label="公网域名" lock="不可更改">
            <div className="tn-readonly mx-selectable">{edit.domain}</div>
          </Field>
        )}
        <FieldRow>
          <Field label="本地 IP" required error={errors.local_ip}>
            <Input {...bind('local_ip')} placeholder="请输入" aria-label="本地 IP" />
          </Field>
          <Field label="本地端口" required error={errors.local_port}>
            <PortInput {...bind('local_port')} placeholder="请输入" aria-label="本地端口" />
          </Field>
        </FieldRow>
        {web ? (
          remark
        ) : (
          <FieldRow>
            <Field label="远程端口" optional error={errors.remote_port}>
              <PortInput {...bind('remote_port')} placeholder="自动分配" aria-label="远程端口" />
            </Field>
            {remark}
          </FieldRow>
        )}
      </div>
    </DialogFrame>
  );
}
