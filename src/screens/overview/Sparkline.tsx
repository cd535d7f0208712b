// The week's traffic as a small line: drawn in, with a dot at its end that pulses a few times, once
// there is traffic; drawn at once in a still window (hidden, minimised or not focused).
import { motion } from 'motion/react';
import { useId, useState } from 'react';
import { is_still } from '../../lib/stillness';
import { BlueGradient } from './BlueGradient';

const W = 220;
const H = 44;
const PAD = 4;

/** The series as points across the width, the largest value at the top. */
export function spark_points(series: number[]): [number, number][] {
  const max = Math.max(...series, 0);
  const step = series.length > 1 ? (W - PAD * 2) / (series.length - 1) : 0;
  return series.map((v, i) => [PAD + i * step, max > 0 ? H - PAD - (v / max) * (H - PAD * 2) : H - PAD]);
}

export function Sparkline({ series, live }: { series: number[]; live: boolean }) {
  const id = useId();
  const [drawIn] = useState(() => !is_still());
  const points = spark_points(series);
  const line = points.map(([x, y], i) => `${i ? 'L' : 'M'}${x.toFixed(1)} ${y.toFixed(1)}`).join(' ');
  const [endX, endY] = points[points.length - 1];
  return (
    <svg className="ov-spark" viewBox={`0 0 ${W} ${H}`} aria-hidden="true">
      <BlueGradient id={id} />
      {live ? (
        <>
          <motion.path
            d={line}
            fill="none"
            stroke={`url(#${id})`}
            strokeWidth={2}
            strokeLinecap="round"
            strokeLinejoin="round"
            initial={drawIn ? { pathLength: 0 } : false}
            animate={{ pathLength: 1 }}
            transition={{ duration: 0.85, ease: 'easeOut' }}
          />
          <circle className="ov-spark-ring" cx={endX} cy={endY} r={3} fill="var(--mx-blue)" />
          <circle cx={endX} cy={endY} r={3} fill="var(--mx-blue)" />
        </>
      ) : (
        <path d={line} fill="none" stroke="var(--mx-line-2)" strokeWidth={2} />
      )}
    </svg>
  );
}
