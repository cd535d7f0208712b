// A number that counts from its previous value to a new one; with reduced motion requested, or in a
// still window (hidden, minimised or not focused), it changes at once. The first value shows as it is.
import { animate } from 'motion';
import { useReducedMotion } from 'motion/react';
import { useEffect, useRef } from 'react';
import { is_still } from '../lib/stillness';

const decimals_of = (text: string) => (text.includes('.') ? text.length - text.indexOf('.') - 1 : 0);

/** `value` is the number as text (for example "2.2" or "118"); the text keeps its decimals. */
export function AnimatedNumber({ value, className }: { value: string; className?: string }) {
  const el = useRef<HTMLSpanElement>(null);
  const shown = useRef(Number(value));
  const reduced = useReducedMotion();

  useEffect(() => {
    const span = el.current;
    const to = Number(value);
    if (!span || !Number.isFinite(to) || !Number.isFinite(shown.current) || reduced || is_still()) {
      shown.current = to;
      if (span) span.textContent = value;
      return;
    }
    const digits = decimals_of(value);
    const controls = animate(shown.current, to, {
      duration: 0.8,
      ease: [0.22, 1, 0.36, 1],
      onUpdate: (n) => {
        shown.current = n;
        span.textContent = n.toFixed(digits);
      },
      onComplete: () => {
        span.textContent = value;
      },
    });
    return () => controls.stop();
  }, [value, reduced]);

  return (
    <span ref={el} className={className}>
      {value}
    </span>
  );
}
