// One row of the settings screen: its title and description, and its value or controls at the end.
// A row with `onClick` is pressable as a whole (a button unless it holds controls of its own).
import type { ReactNode } from 'react';

interface Props {
  title: ReactNode;
  desc?: ReactNode;
  /** The value or controls at the row's end. */
  children?: ReactNode;
  /** Names the row for tests and styles. */
  row: string;
  onClick?: () => void;
  /** The row holds controls of its own, so it cannot itself be a button. */
  hasControls?: boolean;
  danger?: boolean;
}

export function SettingRow({ title, desc, children, row, onClick, hasControls = false, danger = false }: Props) {
  const content = (
    <>
      <div className="st-row-text">
        <div className={danger ? 'mx-set-title st-danger' : 'mx-set-title'}>{title}</div>
        {desc && <div className="mx-set-desc">{desc}</div>}
      </div>
      {children !== undefined && <div className="st-row-end">{children}</div>}
    </>
  );
  const className = onClick ? 'mx-set-row st-press' : 'mx-set-row';
  if (onClick && !hasControls) {
    return (
      <button type="button" className={className} data-row={row} onClick={onClick}>
        {content}
      </button>
    );
  }
  return (
    <div className={className} data-row={row} onClick={onClick}>
      {content}
    </div>
  );
}

/** A titled group of rows. */
export function SettingSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="st-section">
      <h2 className="st-section-title">{title}</h2>
      <div className="st-rows">{children}</div>
    </section>
  );
}
