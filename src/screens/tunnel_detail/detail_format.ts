// The detail screen's own formats: the uptime clock and short connection counts.

const pad = (n: number) => String(n).padStart(2, '0');

/** "HH:MM:SS", or "<days>天 HH:MM" from one day on; "00:00:00" for values not above 0. */
export function format_clock_duration(ms: number): string {
  if (!Number.isFinite(ms) || ms <= 0) return '00:00:00';
  const s = Math.floor(ms / 1000);
  const days = Math.floor(s / 86_400);
  const hours = Math.floor((s % 86_400) / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  if (days > 0) return `${days}天 ${pad(hours)}:${pad(minutes)}`;
  return `${pad(hours)}:${pad(minutes)}:${pad(s % 60)}`;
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
