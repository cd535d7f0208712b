// A line whose head is cut with an ellipsis when space runs short while its tail stays whole
// ("<long provider name>… · 负载 35%").
import type { ReactNode } from 'react';

export function TrailText({ head, tail, className }: { head: ReactNode; tail: ReactNode; className?: string }) {
  return (
    <span className={className ? `ov-trail ${className}` : 'ov-trail'}>
      <span className="ov-trail-head">{head}</span>
      <span className="ov-trail-tail">{tail}</span>
    </span>
  );
}
