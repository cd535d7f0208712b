// What a part of the overview shows while it has nothing to list: a title and a hint.
import type { ReactNode } from 'react';

export function EmptyState({
  title,
  hint,
  className,
  children,
}: {
  title?: string;
  hint: string;
  className?: string;
  children?: ReactNode;
}) {
  return (
    <div className={className ? `ov-empty ${className}` : 'ov-empty'}>
      {children}
      {title && <b>{title}</b>}
      <span>{hint}</span>
    </div>
  );
}
