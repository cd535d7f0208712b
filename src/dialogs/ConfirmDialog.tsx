// A confirmation in the dialog frame: title, body text, "取消" and the confirming button. The
// confirming action runs once (a press while it runs does nothing) and the dialog cannot be closed
// meanwhile; whatever its outcome, the dialog then closes.
import type { ReactNode } from 'react';
import { useBusyGuard } from '../lib/hooks/use_busy_guard';
import { useDropLate } from '../lib/hooks/use_drop_late';
import { DialogActions, DialogFrame } from './DialogFrame';

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  body: ReactNode;
  confirmText: ReactNode;
  danger?: boolean;
  width?: number;
  /** The confirmed action; the dialog shows busy until it settles. */
  onConfirm: () => unknown;
  onClose: () => void;
}

export function ConfirmDialog({ open, title, body, confirmText, danger = false, width = 400, onConfirm, onClose }: ConfirmDialogProps) {
  // Keyed by the open flag: an action that ends after the dialog was closed (and perhaps opened
  // again) closes nothing.
  const { busy, run } = useBusyGuard(open);
  const keep = useDropLate(open);
  const confirm = () =>
    run(async () => {
      try {
        // Called at once, inside the click: the action may need the user's gesture.
        await keep(Promise.resolve(onConfirm()));
      } catch (e) {
        console.error('confirmed action failed', e);
      }
      onClose();
    });
  return (
    <DialogFrame
      open={open}
      title={title}
      width={width}
      busy={busy}
      onClose={onClose}
      footer={<DialogActions onCancel={onClose} confirmText={confirmText} onConfirm={confirm} busy={busy} danger={danger} />}
    >
      <p className="mx-dlg-text">{body}</p>
    </DialogFrame>
  );
}

/** The tunnel screens' narrower confirmation. */
export function ConfirmSheet(props: Omit<ConfirmDialogProps, 'width'>) {
  return <ConfirmDialog {...props} width={384} />;
}
