// A row of options with a thumb that slides under the selected one.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { Tip } from './Tip';

export interface SegOption<V extends string> {
  value: V;
  label: ReactNode;
  title?: string;
  className?: string;
  disabled?: boolean;
  /** Shown over the option on hover and focus, also while it is disabled (say why). */
  tooltip?: ReactNode;
}

const VARIANTS = {
  seg: ['seg', 'seg-item'],
  filter: ['tn-filters', 'tn-fbtn'],
  view: ['tn-viewtog', 'tn-vbtn'],
  apb: ['apb-seg', 'apb-seg-item'],
  log: ['d6-filter d6-filter-eq', 'd6-chip'],
} as const;

export type SegVariant = keyof typeof VARIANTS;

interface Props<V extends string> {
  options: SegOption<V>[];
  value: V;
  onChange: (value: V) => void;
  variant?: SegVariant;
  disabled?: boolean;
}

export function SegmentedControl<V extends string>({ options, value, onChange, variant = 'seg', disabled = false }: Props<V>) {
  const [rootClass, itemClass] = VARIANTS[variant];
  const root = useRef<HTMLDivElement>(null);
  const [thumb, setThumb] = useState<{ left: number; width: number } | null>(null);
  const [animate, setAnimate] = useState(false);
  const lastValue = useRef(value);

  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    const measure = (byResize: boolean) => {
      const item = el.querySelector<HTMLElement>(`[data-seg-value="${CSS.escape(value)}"]`);
      if (!item) return;
      const a = el.getBoundingClientRect();
      const b = item.getBoundingClientRect();
      const next = { left: Math.round(b.left - a.left), width: Math.round(b.width) };
      if (next.width === 0) return;
      setAnimate(!byResize);
      setThumb((prev) => (prev && Math.abs(prev.left - next.left) < 0.5 && Math.abs(prev.width - next.width) < 0.5 ? prev : next));
    };
    measure(lastValue.current === value);
    lastValue.current = value;
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => measure(true));
    ro.observe(el);
    return () => ro.disconnect();
  }, [value, options.length]);

  return (
    <div ref={root} className={`${rootClass} seg-slide${disabled ? ' disabled' : ''}`} role="tablist">
      {thumb && (
        <span className="seg-thumb" style={{ transform: `translateX(${thumb.left}px)`, width: thumb.width, transition: animate ? undefined : 'none' }} />
      )}
      {options.map((o) => {
        const off = disabled || !!o.disabled;
        // A disabled option with a tooltip stays hoverable and focusable: aria-disabled, not disabled.
        const tip = o.tooltip !== undefined && !disabled;
        return (
          <Tip key={o.value} title={tip ? o.tooltip : o.title}>
            <button
              type="button"
              role="tab"
              aria-selected={o.value === value}
              data-seg-value={o.value}
              disabled={off && !tip}
              aria-disabled={off && tip ? true : undefined}
              className={[itemClass, o.className, o.value === value ? 'on' : ''].filter(Boolean).join(' ')}
              onClick={() => {
                if (!off) onChange(o.value);
              }}
            >
              {o.label}
            </button>
          </Tip>
        );
      })}
    </div>
  );
}
