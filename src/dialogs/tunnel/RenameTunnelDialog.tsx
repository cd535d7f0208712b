// Renaming a tunnel: only its shown name changes.
import { Input } from 'antd';
import { useState } from 'react';
import { rename_tunnel } from '../../lib/api/endpoints';
import { useOpening } from '../../lib/hooks/use_opening';
import { toast } from '../../lib/toast';
import { DialogActions, DialogFrame } from '../DialogFrame';
import { useDialogRequest } from '../use_dialog_request';
import { Field } from './Field';
import { reply_outcome, report_failure } from './outcome';
import { rename_rule } from './rules';
import './tunnel_dialogs.css';

export interface RenameTunnelDialogProps {
  open: boolean;
  tunnelId: string;
  /** The tunnel's current name. */
  current: string;
  onClose: () => void;
  onDone: () => void;
}

export function RenameTunnelDialog(props: RenameTunnelDialogProps) {
  const opening = useOpening(props.open);
  return <RenameForm key={opening} {...props} />;
}

function RenameForm({ open, tunnelId, current, onClose, onDone }: RenameTunnelDialogProps) {
  // Taken from `current` when the dialog opens, not while it stays open.
  const [name, setName] = useState(current);
  const [error, setError] = useState<string | null>(null);
  const { busy, send } = useDialogRequest();

  const submit = () => {
    const trimmed = name.trim();
    const message = rename_rule(trimmed);
    setError(message);
    if (message) return;
    void send(async (keep) => {
      const outcome = await reply_outcome(keep(rename_tunnel(tunnelId, trimmed)));
      if (outcome.ok) {
        toast().success('已重命名');
        onDone();
        onClose();
      } else report_failure(outcome, '重命名失败');
    });
  };

  return (
    <DialogFrame
      open={open}
      title="隧道改名"
      width={420}
      busy={busy}
      onClose={onClose}
      onSubmit={submit}
      footer={<DialogActions onCancel={onClose} confirmText="确定" onConfirm={submit} busy={busy} />}
    >
      <Field label="隧道名称" required error={error} hint="公网地址与端口映射不受影响，仅修改显示名称。最多 12 字。">
        <Input
          value={name}
          onChange={(e) => {
            setName(e.target.value);
            setError(null);
          }}
          placeholder="隧道名称"
          status={error ? 'error' : undefined}
          aria-label="隧道名称"
        />
      </Field>
    </DialogFrame>
  );
}
