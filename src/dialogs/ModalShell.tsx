// The modal underneath the page's own dialogs: centred over a dimmed, lightly blurred backdrop,
// none of the component kit's header, footer or close icon, and content discarded on close.
import { Modal } from 'antd';
import type { ReactNode } from 'react';

export interface ModalShellProps {
  open: boolean;
  width: number;
  /** Backdrop click and Escape. */
  onClose: () => void;
  className?: string;
  /** Once the dialog has opened (after its opening animation), e.g. to focus its first field. */
  afterOpen?: () => void;
  children: ReactNode;
}

export function ModalShell({ open, width, onClose, className, afterOpen, children }: ModalShellProps) {
  return (
    <Modal
      open={open}
      width={width}
      centered
      title={null}
      footer={null}
      closable={false}
      destroyOnHidden
      onCancel={onClose}
      afterOpenChange={(opened) => {
        if (opened) afterOpen?.();
      }}
      mask={{ blur: true, closable: true }}
      classNames={{ container: className ? `mx-dlg ${className}` : 'mx-dlg', mask: 'mx-dlg-mask', body: 'mx-dlg-shell' }}
    >
      {children}
    </Modal>
  );
}
