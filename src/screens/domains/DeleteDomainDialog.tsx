// Removes one of the user's root domains after confirmation.
import { DialogActions, DialogFrame } from '../../dialogs/DialogFrame';
import { delete_domain } from '../../lib/api/endpoints';
import { useDialogRequest } from '../../dialogs/use_dialog_request';
import { api_outcome } from '../../lib/api/outcome';
import { useOpening } from '../../lib/hooks/use_opening';
import { useShownTarget } from '../../lib/hooks/use_shown_target';
import type { DomainTarget } from './loader';
import { report_change } from './report';

interface Props {
  target: DomainTarget | null;
  onClose: () => void;
  onDone: () => void;
}

/** Each opening starts afresh. */
export function DeleteDomainDialog(props: Props) {
  const opening = useOpening(props.target !== null);
  return <DeleteDomainForm key={opening} {...props} />;
}

function DeleteDomainForm({ target, onClose, onDone }: Props) {
  const shown = useShownTarget(target);
  const { busy, send } = useDialogRequest();

  const remove = () => {
    if (!target) return;
    const { id } = target;
    void send(async (keep) => {
      const outcome = await keep(api_outcome(delete_domain(id)));
      report_change(outcome, '域名已删除', '删除失败', () => {
        onDone();
        onClose();
      });
    });
  };

  return (
    <DialogFrame
      open={target !== null}
      title={shown ? `删除域名“${shown.domain}”？` : '删除域名'}
      busy={busy}
      onClose={onClose}
      footer={<DialogActions onCancel={onClose} confirmText="删除" onConfirm={remove} busy={busy} danger disabled={!target} />}
    >
      <p className="mx-dlg-text">
        根域名 <b className="mx-dom-name">{shown?.domain}</b> 将从域名管理中移除，此操作无法恢复。
      </p>
    </DialogFrame>
  );
}
