// A number that counts up from 0 to each new target with a cubic ease-out, or shows it at once when
// the system asks for reduced motion or the window is still (hidden, minimised or not focused).
import { animate, useReducedMotion } from 'motion/react';
import { useEffect, useState } from 'react';
import { is_still } from '../../lib/stillness';

export const COUNT_UP_MS = 850;

export const ease_out_cubic = (t: number) => 1 - (1 - t) ** 3;

export function useCountUp(target: number, durationMs = COUNT_UP_MS): number {
  const reduced = useReducedMotion();
  const [value, setValue] = useState(() => (reduced || is_still() ? target : 0));

  useEffect(() => {
    if (reduced || is_still()) {
      setValue(target);
      return;
    }
    const controls = animate(0, target, { duration: durationMs / 1000, ease: ease_out_cubic, onUpdate: setValue });
    return () => controls.stop();
  }, [target, durationMs, reduced]);

  return reduced ? target : value;
}
