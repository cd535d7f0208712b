// Deleting a tunnel with all its port mappings.
import { delete_tunnel } from '../../lib/api/endpoints';
import { useOpening } from '../../lib/hooks/use_opening';
import { toast } from '../../lib/toast';
import { forget_tunnel_locally } from '../../lib/tunnels/forget';
import { DialogActions, DialogFrame } from '../DialogFrame';
import { useDialogRequest } from '../use_dialog_request';
import { reply_outcome, report_failure } from './outcome';
import './tunnel_dialogs.css';

export interface DeleteTunnelDialogProps {
  open: boolean;
  tunnelId: string;
  /** The tunnel's name. */
  name: string;
  /** Its number of port mappings. */
  maps: number;
  onClose: () => void;
  /** The tunnel is gone: the opener leaves its screen, which closes this dialog with it. */
  onDone: () => void;
}

export function DeleteTunnelDialog(props: DeleteTunnelDialogProps) {
  const opening = useOpening(props.open);
  return <DeleteTunnelForm key={opening} {...props} />;
}

function DeleteTunnelForm({ open, tunnelId, name, maps, onClose, onDone }: DeleteTunnelDialogProps) {
  const { busy, send } = useDialogRequest();

  const submit = () =>
    send(async (keep) => {
      // A tunnel gone at the service stops here and leaves autostart even when its screen has gone.
      const deleted = reply_outcome(delete_tunnel(tunnelId)).then((outcome) => {
        if (outcome.ok) forget_tunnel_locally(tunnelId);
        return outcome;
      });
      const outcome = await keep(deleted);
      if (outcome.ok) {
        toast().success('隧道已删除');
        onDone();
      } else report_failure(outcome, '删除失败');
    });

  return (
    <DialogFrame
      open={open}
      title={<span className="tn-del-title">删除隧道“{name}”？</span>}
      width={420}
      busy={busy}
      onClose={onClose}
      footer={<DialogActions onCancel={onClose} confirmText="删除" onConfirm={submit} busy={busy} danger />}
    >
      <p className="mx-dlg-text">
        隧道及其 <b>{maps} 条端口映射</b>将被一并删除，此操作无法恢复。
      </p>
    </DialogFrame>
  );
}
