// The detail screen's own format of connection counts: short, and in full digit groups.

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
