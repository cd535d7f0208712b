// The product's mark: a rounded square with a gradient from #69FFFF to #0051FF.
import { useId } from 'react';

export function Logo({ size = 22 }: { size?: number }) {
  const id = useId();
  return (
    <svg width={size} height={size} viewBox="0 0 32 32" aria-hidden="true">
      <defs>
        <linearGradient id={id} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#69FFFF" />
          <stop offset="1" stopColor="#0051FF" />
        </linearGradient>
      </defs>
      <rect x="2" y="2" width="28" height="28" rx="8" fill={`url(#${id})`} />
      <path d="M9 22V11l7 7 7-7v11" fill="none" stroke="#fff" strokeWidth="2.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

/** The logo with the word mark and the Chinese name. */
export function Brand({ size = 30 }: { size?: number }) {
  return (
    <div className="mx-brand">
      <Logo size={size} />
      <div>
        <div className="mx-brand-name">Murvex</div>
        <div className="mx-brand-sub">穆维内网穿透</div>
      </div>
    </div>
  );
}
