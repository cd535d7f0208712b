// Reading values of the service's JSON that may have any type. Each reader gives the value in the
// type the page works with, or its empty value: a text that is not a text is "—", a number that is
// not a number (or a text of one) is null, a list that is not a list is empty.

/** What a text of the service shows when the service sent something else in its place. */
export const NOT_A_TEXT = '—';

export type Fields = Record<string, unknown>;

/** A JSON object (not a list), else null. */
export function fields(value: unknown): Fields | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : null;
}

/** A text as it is; "" when missing (absent or null); "—" for any other type. */
export function text(value: unknown): string {
  if (typeof value === 'string') return value;
  return value === undefined || value === null ? '' : NOT_A_TEXT;
}

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

/** A finite number, or a text of a decimal number (surrounding space allowed); else null. */
export function num(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value !== 'string' || !DECIMAL.test(value.trim())) return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

const LOCAL_DATE_TIME = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$/;

/** A local date and time of the calendar, or NaN for one that is not (month 13, 31 April, 24:00). */
function local_time(y: number, mo: number, d: number, h: number, mi: number, s: number): number {
  const month_days = new Date(y, mo, 0).getDate();
  if (mo < 1 || mo > 12 || d < 1 || d > month_days || h > 23 || mi > 59 || s > 59) return NaN;
  return new Date(y, mo - 1, d, h, mi, s).getTime();
}

/**
 * A point in time in milliseconds: a number, a text of digits, or a date or date-time text (one
 * without a zone read as local time, else what the platform's date parser accepts); else null.
 */
export function time(value: unknown): number | null {
  const n = num(value);
  if (n !== null) return n;
  if (typeof value !== 'string') return null;
  const m = LOCAL_DATE_TIME.exec(value.trim());
  const t = m
    ? local_time(+m[1], +m[2], +m[3], +(m[4] ?? 0), +(m[5] ?? 0), +(m[6] ?? 0))
    : value.trim() === ''
      ? NaN
      : Date.parse(value);
  return Number.isFinite(t) ? t : null;
}

/** true or false, also as 1 / 0 or their texts; else null. */
export function flag(value: unknown): boolean | null {
  if (typeof value === 'boolean') return value;
  const n = num(value);
  if (n === 1 || n === 0) return n === 1;
  if (value === 'true' || value === 'false') return value === 'true';
  return null;
}

/** An identifier: a non-empty text, or a number written as text; else null. */
export function id_text(value: unknown): string | null {
  if (typeof value === 'string') return value === '' ? null : value;
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : null;
}

/** A whole-number identifier (also as a text of digits); else null. */
export function id_num(value: unknown): number | null {
  const n = num(value);
  return n !== null && Number.isSafeInteger(n) ? n : null;
}

/** Each element read by `item`; elements it cannot read (null) are left out. Not a list: []. */
export function list<T>(value: unknown, item: (element: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const element of value) {
    const read = item(element);
    if (read !== null) out.push(read);
  }
  return out;
}

/**
 * The same for a list the caller cannot do without: null when the value is not a list, or when it
 * has elements and not one of them can be read (then it is some other list, not this one).
 */
export function whole_list<T>(value: unknown, item: (element: unknown) => T | null): T[] | null {
  if (!Array.isArray(value)) return null;
  const read = list(value, item);
  return value.length > 0 && read.length === 0 ? null : read;
}
