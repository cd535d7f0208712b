// A small line of a series, scaled to its box; without a series (or with a flat one) a flat line
// along the bottom.
import { useId } from 'react';

interface Props {
  /** The points, oldest first; null draws the flat line. */
  series: number[] | null;
  width?: number;
  height?: number;
  color?: string;
  className?: string;
}

const PAD = 3;

/** The polyline's points in the box: x spread evenly, y from the smallest (bottom) to the largest value (top). */
export function spark_points(series: number[], width: number, height: number): [number, number][] {
  const lo = Math.min(...series);
  const hi = Math.max(...series);
  const span = hi - lo;
  const step = (width - PAD * 2) / (series.length - 1);
  return series.map((v, i) => [PAD + i * step, span > 0 ? PAD + (1 - (v - lo) / span) * (height - PAD * 2) : height - PAD]);
}

export function Sparkline({ series, width = 160, height = 40, color = 'var(--mx-blue)', className }: Props) {
  const fill = useId();
  const drawable = series !== null && series.length >= 2 && series.every(Number.isFinite);
  const points = drawable
    ? spark_points(series, width, height)
    : [[PAD, height - PAD] as [number, number], [width - PAD, height - PAD] as [number, number]];
  const line = points.map(([x, y], i) => `${i ? 'L' : 'M'}${x.toFixed(1)} ${y.toFixed(1)}`).join('');
  const area = `${line}L${points.at(-1)![0].toFixed(1)} ${height}L${points[0][0].toFixed(1)} ${height}Z`;
  return (
    <svg
      className={className}
      width={width}
      height={height}
      viewBox={`0 0 ${width} ${height}`}
      aria-hidden="true"
      data-flat={drawable ? undefined : ''}
    >
      {drawable && (
        <>
          <defs>
            <linearGradient id={fill} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0" stopColor={color} stopOpacity=".22" />
              <stop offset="1" stopColor={color} stopOpacity="0" />
            </linearGradient>
          </defs>
          <path d={area} fill={`url(#${fill})`} stroke="none" />
        </>
      )}
      <path
        d={line}
        fill="none"
        stroke={drawable ? color : 'var(--mx-line-2)'}
        strokeWidth="1.8"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}
