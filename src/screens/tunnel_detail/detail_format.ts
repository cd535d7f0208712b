// The detail screen's own formats: the uptime clock and short connection counts.
import { duration_parts } from '../../lib/format';

/** "HH:MM:SS", or "<days>天 HH:MM" from one day on; "00:00:00" for values not above 0. */
export function format_clock_duration(ms: number): string {
  if (!Number.isFinite(ms) || ms <= 0) return '00:00:00';
  const { days, hh, mm, ss } = duration_parts(ms);
  return days > 0 ? `${days}天 ${hh}:${mm}` : `${hh}:${mm}:${ss}`;
}

const COMPACT = new Intl.NumberFormat('en-US', { notation: 'compact', maximumFractionDigits: 1 });
const GROUPED = new Intl.NumberFormat('en-US');

/** "0" for values not above 0, the plain number below 1,000, else the compact form (1.2K). */
export function format_compact_count(n: number): string {
  if (!Number.isFinite(n) || n <= 0) return '0';
  return n < 1000 ? String(n) : COMPACT.format(n);
}

/** The full number in digit groups (1,234). */
export function format_grouped_count(n: number): string {
  return GROUPED.format(n);
}
