// The frame of the console's dialogs: its own header (title, optional subtitle, close button),
// the body, and a footer row with an optional start part and the actions at the end.
import { Button } from 'antd';
import type { ReactNode } from 'react';
import { ModalShell } from './ModalShell';

export const DIALOG_WIDTH = 440;

export interface DialogFrameProps {
  open: boolean;
  title: ReactNode;
  subtitle?: ReactNode;
  /** The footer's actions, at its end ("取消" and the primary action). */
  footer?: ReactNode;
  /** The footer's start: a status text or a danger action. */
  footerStart?: ReactNode;
  width?: number;
  className?: string;
  hideClose?: boolean;
  /** Close button, backdrop and Escape. */
  onClose: () => void;
  /** Once the dialog has opened, e.g. to focus its first field. */
  afterOpen?: () => void;
  children?: ReactNode;
}

/** The footer's usual actions: "取消", then the primary action, busy while it runs. */
export function DialogActions({
  onCancel,
  cancelDisabled,
  confirmText,
  onConfirm,
  busy,
  danger,
  disabled,
}: {
  onCancel: () => void;
  cancelDisabled?: boolean;
  confirmText: ReactNode;
  onConfirm: () => void;
  busy: boolean;
  danger?: boolean;
  disabled?: boolean;
}) {
  return (
    <>
      <Button disabled={cancelDisabled} onClick={onCancel}>
        取消
      </Button>
      <Button type="primary" danger={danger} disabled={disabled} loading={busy} onClick={onConfirm}>
        {confirmText}
      </Button>
    </>
  );
}

/** The "关闭" button of the page's own dialog and panel headers. */
export function CloseButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="mx-dlg-close" title="关闭" aria-label="关闭" onClick={onClick}>
      <svg
        width="16"
        height="16"
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        strokeWidth="2"
        strokeLinecap="round"
        aria-hidden="true"
      >
        <path d="M6 6l12 12M18 6L6 18" />
      </svg>
    </button>
  );
}

export function DialogFrame({
  open,
  title,
  subtitle,
  footer,
  footerStart,
  width = DIALOG_WIDTH,
  className,
  hideClose = false,
  onClose,
  afterOpen,
  children,
}: DialogFrameProps) {
  return (
    <ModalShell open={open} width={width} onClose={onClose} className={className} afterOpen={afterOpen}>
      <header className="mx-dlg-head">
        <div className="mx-dlg-titles">
          <h3 className="mx-dlg-title">{title}</h3>
          {subtitle && <div className="mx-dlg-sub">{subtitle}</div>}
        </div>
        {!hideClose && <CloseButton onClick={onClose} />}
      </header>
      {children !== undefined && <div className="mx-dlg-body">{children}</div>}
      {(footer || footerStart) && (
        <footer className="mx-dlg-foot">
          <div className="mx-dlg-foot-start">{footerStart}</div>
          <div className="mx-dlg-foot-end">{footer}</div>
        </footer>
      )}
    </ModalShell>
  );
}
