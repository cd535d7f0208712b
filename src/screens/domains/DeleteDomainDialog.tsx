// Removes one of the user's root domains after confirmation.
import { DialogActions, DialogFrame } from '../../dialogs/DialogFrame';
import { delete_domain } from '../../lib/api/endpoints';
import { api_outcome } from '../../lib/api/outcome';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import type { DomainTarget } from './loader';
import { report_change } from './report';
import { useShownTarget } from '../../lib/hooks/use_shown_target';

interface Props {
  target: DomainTarget | null;
  onClose: () => void;
  onDone: () => void;
}

export function DeleteDomainDialog({ target, onClose, onDone }: Props) {
  const shown = useShownTarget(target);
  // Keyed by the target: opening, or another target, forgets a deletion still on its way.
  const { busy, run } = useBusyGuard(target);
  const keep = useDropLate(target);

  const remove = () => {
    if (!target) return;
    const { id } = target;
    void run(async () => {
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
      onClose={onClose}
      footer={<DialogActions onCancel={onClose} confirmText="删除" onConfirm={remove} busy={busy} danger disabled={!target} />}
    >
      <p className="mx-dlg-text">
        根域名 <b className="mx-dom-name">{shown?.domain}</b> 将从域名管理中移除，此操作无法恢复。
      </p>
    </DialogFrame>
  );
}
