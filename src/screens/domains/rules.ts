// The domain dialogs' field rules: root domains, notes, TXT host records and their values.
import { text_length } from '../../lib/text';

// A label: an ASCII letter, digit or CJK unified ideograph at both ends, hyphens only inside,
// 1 to 63 characters. The last label: two or more ASCII letters or CJK ideographs.
const LABEL = '[A-Za-z0-9\\u{4E00}-\\u{9FFF}](?:[A-Za-z0-9\\u{4E00}-\\u{9FFF}-]{0,61}[A-Za-z0-9\\u{4E00}-\\u{9FFF}])?';
const FINAL_LABEL = '[A-Za-z\\u{4E00}-\\u{9FFF}]{2,63}';
export const ROOT_DOMAIN_PATTERN = new RegExp(`^(?:${LABEL}\\.)+${FINAL_LABEL}$`, 'u');

// Labels of ASCII letters, digits, underscores and hyphens, joined by single dots; a label starts
// with a letter, digit or underscore and ends with a letter or digit, or is one such character.
const TXT_LABEL = '[A-Za-z0-9_](?:[A-Za-z0-9_-]*[A-Za-z0-9])?';
export const TXT_RECORD_PATTERN = new RegExp(`^${TXT_LABEL}(?:\\.${TXT_LABEL})*$`, 'u');

export const NOTE_MAX = 8;
export const RECORD_MAX = 63;
export const VALUE_MAX = 255;

/** A field's message, or null when it passes. */
export type FieldError = string | null;

export function check_root_domain(url: string): FieldError {
  if (!url) return '请输入根域名';
  if (!ROOT_DOMAIN_PATTERN.test(url)) return '请输入有效的根域名，如 example.com';
  return null;
}

export function check_note(note: string): FieldError {
  return text_length(note) > NOTE_MAX ? `备注最多 ${NOTE_MAX} 个字符` : null;
}

export function check_txt_record(record: string): FieldError {
  if (!record) return '请输入主机记录';
  if (text_length(record) > RECORD_MAX) return `主机记录最长 ${RECORD_MAX} 个字符`;
  if (!TXT_RECORD_PATTERN.test(record)) return '主机记录格式不正确';
  return null;
}

export function check_txt_value(value: string): FieldError {
  if (!value) return '请输入记录值';
  if (text_length(value) > VALUE_MAX) return `记录值最长 ${VALUE_MAX} 个字符`;
  return null;
}
