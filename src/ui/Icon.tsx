// A stroke icon of the page's set, drawn in the current text colour unless a colour is given.
import type { CSSProperties } from 'react';
import { ICON_PATHS, type IconName } from './icons';

// Only the release build carries on past an unknown name; every other build fails loudly.
const STRICT = import.meta.env.MODE !== 'production';

interface Props { name: IconName; size?: number; stroke?: number; color?: string; style?: CSSProperties; className?: string }

export function Icon({ name, size = 18, stroke = 1.7, color, style, className }: Props) {
  const d: string | undefined = Object.hasOwn(ICON_PATHS, name) ? ICON_PATHS[name] : undefined;
  if (d === undefined) {
    if (STRICT) throw new Error(`unknown icon "${String(name)}"`);
    console.error(`unknown icon "${String(name)}"`);
  }
  return (
    <svg
      className={className}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke={color ?? 'currentColor'}
      strokeWidth={stroke}
      strokeLinecap="round"
      strokeLinejoin="round"
      style={style}
      aria-hidden="true"
      data-icon={name}
    >
      {d !== undefined && <path d={d} />}
    </svg>
  );
}
