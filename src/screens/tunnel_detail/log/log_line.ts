// One displayed line of a tunnel's log, made from a host record: its time of day, its level and
// its message cleaned of frpc's own decorations.
import type { LogLine as LogRecord } from '../../../lib/host/commands';

export type { LogRecord };

export interface LogLine {
  /** Unique across every panel of the page, from 1 up. */
  id: number;
  /** The time of day, or "" for a record without time. */
  t: string;
  /** "ERR", "WARN", "OK" or "INFO", as the host sends it. */
  lv: string;
  /** The level in lower case: the line's style. */
  k: string;
  m: string;
}

// The escape character (code 27), "[", digits and ";", then "m".
// eslint-disable-next-line no-control-regex
const ANSI_COLOUR = /\x1b\[[0-9;]*m/g;
const LEADING_DATE_TIME = /^\s*\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}(?:\.\d+)?\s*/;
const LEADING_LEVEL_TAG = /^\s*\[[A-Z]\]\s*/;
// "[", no "[" or "]", ".go:", digits, "]": a tag cannot span another "[", so every "[" starts at
// most one attempt that ends at the next bracket, and a line is cleaned in time linear in its length.
const SOURCE_POSITION = /\[[^\][]*\.go:\d+\]\s*/g;

/** The longest message shown, in UTF-16 code units; the host passes on lines of up to 1 MiB. */
export const LINE_CAP = 4096;

/** The message cut to LINE_CAP code units (never inside a surrogate pair), with "…" where it was cut. */
export function cap_message(message: string): string {
  if (message.length <= LINE_CAP) return message;
  const end = /[\uD800-\uDBFF]/.test(message[LINE_CAP - 1]) ? LINE_CAP - 1 : LINE_CAP;
  return `${message.slice(0, end)}…`;
}

/** The message without colour sequences, its leading date-time and level tag, and source-position tags. */
export function clean_log_line(message: string): string {
  return message.replace(ANSI_COLOUR, '').replace(LEADING_DATE_TIME, '').replace(LEADING_LEVEL_TAG, '').replace(SOURCE_POSITION, '').trim();
}

const TIME_OF_DAY = new Intl.DateTimeFormat('zh-CN', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });

/** The local time of day (24-hour clock) of a time in ms; "" for 0, negative or unusable values. */
export function log_time_text(ms: number): string {
  return Number.isFinite(ms) && ms > 0 ? TIME_OF_DAY.format(ms) : '';
}

let next_id = 1;

/** The record's message as kept: a text, capped before anything else looks at it. */
export const raw_message = (record: LogRecord): string => cap_message(String(record.m ?? ''));

export function to_log_line(record: LogRecord): LogLine {
  const lv = String(record.lv ?? '');
  return { id: next_id++, t: log_time_text(Number(record.t)), lv, k: lv.toLowerCase(), m: clean_log_line(raw_message(record)) };
}
