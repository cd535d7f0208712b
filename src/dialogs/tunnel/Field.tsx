// One labelled field of the tunnel forms: its label with the required, optional or locked note,
// the control, and under it the field's error (or a hint while there is none).
import type { ReactNode } from 'react';
import { Icon } from '../../ui/Icon';

export interface FieldProps {
  label?: ReactNode;
  required?: boolean;
  /** Marks the field "选填". */
  optional?: boolean;
  /** A lock note after the label, e.g. "不可更改". */
  lock?: ReactNode;
  /** A note at the label's end, e.g. "本地服务用 HTTP / HTTPS". */
  extra?: ReactNode;
  error?: string | null;
  hint?: ReactNode;
  className?: string;
  children: ReactNode;
}

export function Field({ label, required, optional, lock, extra, error, hint, className, children }: FieldProps) {
  return (
    <div className={['tn-field', error ? 'has-error' : '', className].filter(Boolean).join(' ')}>
      {label !== undefined && (
        <div className="tn-field-label">
          <span>{label}</span>
          {required && <span className="tn-req">*</span>}
          {optional && <span className="tn-opt">选填</span>}
          {lock && (
            <span className="tn-lock">
              <Icon name="shield" size={11} />
              {lock}
            </span>
          )}
          {extra && <span className="tn-field-extra">{extra}</span>}
        </div>
      )}
      {children}
      {error ? (
        <div className="tn-field-error" role="alert">
          {error}
        </div>
      ) : (
        hint && <div className="tn-field-hint">{hint}</div>
      )}
    </div>
  );
}

/** Two fields side by side. */
export const FieldRow = ({ children }: { children: ReactNode }) => <div className="tn-field-row">{children}</div>;
