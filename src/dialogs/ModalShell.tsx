// The modal underneath the page's own dialogs: centred over a dimmed, lightly blurred backdrop
// (dimmed only where the view draws without a compositor, src/dialogs/backdrop.ts), none of the
// component kit's header, footer or close icon, and content discarded on close. Once open it keeps
// its top edge, so that a message appearing inside it never moves the fields under the pointer;
// `locked` refuses the backdrop and Escape while the dialog's request runs.
import { Modal } from 'antd';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { hold_backdrop } from './backdrop';

export interface ModalShellProps {
  open: boolean;
  width: number;
  /** Backdrop click and Escape. */
  onClose: () => void;
  /** While true, the backdrop and Escape do not close the dialog. */
  locked?: boolean;
  className?: string;
  children: ReactNode;
}

export function ModalShell({ open, width, onClose, locked = false, className, children }: ModalShellProps) {
  // Null while centred; once open, the offset at which it was centred.
  const [top, setTop] = useState<number | null>(null);
  const marker = useRef<HTMLSpanElement>(null);
  useEffect(() => (open ? hold_backdrop() : undefined), [open]);

  const opened = (shown: boolean) => {
    if (!shown) {
      setTop(null);
      return;
    }
    const modal = marker.current?.closest<HTMLElement>('.ant-modal');
    if (modal) setTop(modal.offsetTop);
  };

  return (
    <Modal
      open={open}
      width={width}
      centered={top === null}
      style={top === null ? undefined : { top, paddingBottom: 0 }}
      title={null}
      footer={null}
      closable={false}
      keyboard={!locked}
      destroyOnHidden
      onCancel={() => {
        if (!locked) onClose();
      }}
      afterOpenChange={opened}
      mask={{ blur: false, closable: !locked }}
      classNames={{ container: className ? `mx-dlg ${className}` : 'mx-dlg', mask: 'mx-dlg-mask', body: 'mx-dlg-shell' }}
    >
      <span ref={marker} hidden />
      {children}
    </Modal>
  );
}
