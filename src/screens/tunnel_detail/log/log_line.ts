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
const SOURCE_POSITION = /\[[^\]]*\.go:\d+\]\s*/g;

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

export function to_log_line(record: LogRecord): LogLine {
  const lv = String(record.lv ?? '');
  return { id: next_id++, t: log_time_text(Number(record.t)), lv, k: lv.toLowerCase(), m: clean_log_line(String(record.m ?? '')) };
}
