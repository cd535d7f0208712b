// Formatting helpers shared by every screen.
import { NOT_A_TEXT, time } from './api/read';

const DAY_MS = 86_400_000;
const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'] as const;

export function to_amount(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function split_bytes(value: unknown, digits = 1): { num: string; unit: string } {
  let n = to_amount(value);
  let i = 0;
  while (n >= 1024 && i < UNITS.length - 1) {
    n /= 1024;
    i += 1;
  }
  const decimals = i === 0 || n >= 100 ? 0 : digits;
  return { num: n.toFixed(decimals), unit: UNITS[i] };
}

export function format_bytes(value: unknown, digits = 1): string {
  const { num, unit } = split_bytes(value, digits);
  return `${num} ${unit}`;
}

export function format_gb(value: unknown): string {
  return `${(to_amount(value) / 1024 ** 3).toFixed(2)} GB`;
}

export function ensure_two_points(series: number[]): number[] {
  if (series.length >= 2) return series;
  if (series.length === 1) return [series[0], series[0]];
  return [0, 0];
}

export function days_left(expiry: number | null | undefined, now: number): number {
  if (!expiry) return 0;
  return Math.max(0, Math.ceil((expiry - now) / DAY_MS));
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The time as a date, or null when there is none (missing, 0, or beyond what a date can hold). */
function as_date(ms: number | null | undefined): Date | null {
  if (!ms) return null;
  const d = new Date(ms);
  return Number.isFinite(d.getTime()) ? d : null;
}

export function format_date(ms: number | null | undefined): string {
  const d = as_date(ms);
  return d ? `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}` : '';
}

export function format_date_time(ms: number | null | undefined): string {
  const d = as_date(ms);
  return d ? `${format_date(ms)} ${pad(d.getHours())}:${pad(d.getMinutes())}` : '';
}

/** A duration's whole days and its hours, minutes and seconds within the day, as two-digit texts. */
export function duration_parts(ms: number): { days: number; hh: string; mm: string; ss: string } {
  const s = Math.floor(ms / 1000);
  return { days: Math.floor(s / 86_400), hh: pad(Math.floor((s % 86_400) / 3600)), mm: pad(Math.floor((s % 3600) / 60)), ss: pad(s % 60) };
}

export function format_uptime(ms: number): string {
  if (!Number.isFinite(ms) || ms <= 0) return '—';
  const { days, hh, mm } = duration_parts(ms);
  return days > 0 ? `${days}天 ${hh}:${mm}` : `${hh}:${mm}`;
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '' && v !== NOT_A_TEXT;

/** "host:port", or "—" when either part is missing or unreadable. */
export function format_address(host: unknown, port: unknown): string {
  return present(host) && present(port) ? `${host}:${port}` : '—';
}

export function greeting_for_hour(time: number | Date): string {
  const h = new Date(time).getHours();
  if (h < 6) return '凌晨好';
  if (h < 11) return '上午好';
  if (h < 13) return '中午好';
  if (h < 18) return '下午好';
  return '晚上好';
}

function local_midnight(t: number): number {
  const d = new Date(t);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

export interface WeekTraffic { series: number[]; today: number; week: number }

export function week_traffic(points: { date: string | number; traffic: unknown }[] | null | undefined, now: number): WeekTraffic {
  const series = [0, 0, 0, 0, 0, 0, 0];
  const start = local_midnight(now) - 6 * DAY_MS;
  for (const p of points ?? []) {
    const at = local_midnight(time(p.date) ?? NaN);
    if (!Number.isFinite(at)) continue;
    const i = Math.round((at - start) / DAY_MS);
    if (i >= 0 && i <= 6) series[i] += to_amount(p.traffic);
  }
  return { series, today: series[6], week: series.reduce((a, b) => a + b, 0) };
}

export interface TrafficBudget { used: number; total: number; remain: number; pct: number; level: 'ok' | 'warning' | 'error' }

export function traffic_budget(plan: { used_traffic?: unknown; plan_traffic?: unknown; addon_traffic?: unknown } | null | undefined): TrafficBudget {
  if (!plan) return { used: 0, total: 0, remain: 0, pct: 0, level: 'ok' };
  const used = to_amount(plan.used_traffic);
  const total = to_amount(plan.plan_traffic) + to_amount(plan.addon_traffic);
  const remain = Math.max(0, total - used);
  const pct = total === 0 ? 0 : Math.max(0, 100 - Math.min(100, (used / total) * 100));
  const level = total === 0 || pct >= 20 ? 'ok' : pct >= 5 ? 'warning' : 'error';
  return { used, total, remain, pct, level };
}
