// The header row of every console screen; the row moves the window. A text title, the crumb and the
// line under the title are cut with an ellipsis when they do not fit.
import type { CSSProperties, ReactNode } from 'react';

interface Props { crumb?: ReactNode; lead?: ReactNode; title: ReactNode; sub?: ReactNode; right?: ReactNode; style?: CSSProperties }

export function ScreenHeader({ crumb, lead, title, sub, right, style }: Props) {
  return (
    <header className="mx-screen-header" data-murvex-drag-region="" style={style}>
      <div className="mx-screen-header-left">
        {crumb && <div className="mx-crumb">{crumb}</div>}
        <h1 className="mx-screen-title">
          {lead}
          {typeof title === 'string' ? <span className="mx-screen-title-text">{title}</span> : title}
        </h1>
        {sub && <div className="mx-screen-sub">{sub}</div>}
      </div>
      {right && <div className="mx-screen-header-right">{right}</div>}
    </header>
  );
}
