// The frame of the console's dialogs: its own header (title, optional subtitle, close button),
// the body, and a footer row with an optional start part and the actions at the end.
//
// From the keyboard: the body's first field takes the focus as the dialog opens (the one marked
// `data-autofocus`, else the first text field), Enter in a text field does the dialog's `onSubmit`,
// and Escape closes it when closing is allowed.
//
// A dialog that sends a request passes `busy` while it runs: the frame then cannot be closed (its
// close button, "取消", the backdrop and Escape do nothing), so the answer is always shown in the
// dialog that asked, and a closed dialog never leaves a request behind.
import { Button } from 'antd';
import { createContext, useContext, useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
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
  /** A request of the dialog runs: closing is refused until it has ended. */
  busy?: boolean;
  /** Close button, backdrop and Escape. */
  onClose: () => void;
  /** Enter in a text field of the body: the dialog's primary action. */
  onSubmit?: () => void;
  children?: ReactNode;
}

const FIELDS = 'input:not([type="hidden"]):not([disabled]):not([readonly]), textarea:not([disabled]):not([readonly])';

/** Focuses the field marked `data-autofocus`, else the first text field, with the caret after its text. */
function focus_first_field(body: HTMLElement | null): void {
  const field = body?.querySelector<HTMLElement>('[data-autofocus]') ?? body?.querySelector<HTMLElement>(FIELDS);
  if (!field) return;
  field.focus();
  if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
    try {
      field.setSelectionRange(field.value.length, field.value.length);
    } catch {
      // A number field has no caret to place.
    }
  }
}

// Inputs in which Enter submits: text fields, not a select's search or a search box (role), nor a text area.
const SUBMITTING_TYPES = new Set(['text', 'number', 'password', 'email', 'url', 'tel']);

function submits(e: KeyboardEvent<HTMLElement>): boolean {
  // Enter that ends a composition (an input method's candidate) is the input method's.
  if (e.key !== 'Enter' || e.nativeEvent.isComposing || e.keyCode === 229 || e.defaultPrevented) return false;
  const target = e.target;
  return target instanceof HTMLInputElement && SUBMITTING_TYPES.has(target.type) && !target.hasAttribute('role');
}

/** True inside a frame whose request runs. */
const FrameBusy = createContext(false);

/** The footer's usual actions: "取消", then the primary action, busy while it runs. "取消" is
 *  disabled while the frame's request runs. */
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
  const frameBusy = useContext(FrameBusy);
  return (
    <>
      <Button disabled={cancelDisabled || frameBusy} onClick={onCancel}>
        取消
      </Button>
      <Button type="primary" danger={danger} disabled={disabled} loading={busy} onClick={onConfirm}>
        {confirmText}
      </Button>
    </>
  );
}

/** The "关闭" button of the page's own dialog and panel headers. */
export function CloseButton({ onClick, disabled }: { onClick: () => void; disabled?: boolean }) {
  return (
    <button type="button" className="mx-dlg-close" title="关闭" aria-label="关闭" disabled={disabled} onClick={onClick}>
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
  busy = false,
  onClose,
  onSubmit,
  children,
}: DialogFrameProps) {
  const body = useRef<HTMLDivElement>(null);
  // After the modal has placed its own focus.
  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => focus_first_field(body.current), 0);
    return () => clearTimeout(timer);
  }, [open]);
  const enter = (e: KeyboardEvent<HTMLDivElement>) => {
    if (!onSubmit || !submits(e)) return;
    e.preventDefault();
    if (!busy) onSubmit();
  };

  return (
    <ModalShell open={open} width={width} onClose={onClose} locked={busy} className={className}>
      <FrameBusy.Provider value={busy}>
        <header className="mx-dlg-head">
          <div className="mx-dlg-titles">
            <h3 className="mx-dlg-title">{title}</h3>
            {subtitle && <div className="mx-dlg-sub">{subtitle}</div>}
          </div>
          {!hideClose && <CloseButton onClick={onClose} disabled={busy} />}
        </header>
        {children !== undefined && (
          <div className="mx-dlg-body" ref={body} onKeyDown={enter}>
            {children}
          </div>
        )}
        {(footer || footerStart) && (
          <footer className="mx-dlg-foot">
            <div className="mx-dlg-foot-start">{footerStart}</div>
            <div className="mx-dlg-foot-end">{footer}</div>
          </footer>
        )}
      </FrameBusy.Provider>
    </ModalShell>
  );
}
