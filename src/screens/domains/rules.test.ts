import { describe, expect, test } from 'vitest';
import { check_note, check_root_domain, check_txt_record, check_txt_value } from './rules';
import { filter_domains } from './search';
import type { DomainView } from './loader';

const INVALID_DOMAIN = '请输入有效的根域名，如 example.com';
const label = (n: number) => 'a'.repeat(n);

describe('root domain', () => {
  test.each([
    ['example.com', null],
    ['例子.中国', null],
    ['sub.例子.中国', null],
    ['Example.COM', null],
    ['my-site.example.test', null],
    ['0day.io', null],
    [`${label(63)}.test`, null],
    [`${label(64)}.test`, INVALID_DOMAIN],
    ['这是一个非常非常长的中文根域名标签用于测试换行与截断显示效果.中国', null],
    ['', '请输入根域名'],
    ['example', INVALID_DOMAIN],
    ['example.c0m', INVALID_DOMAIN],
    ['example.c', INVALID_DOMAIN],
    ['example.co-m', INVALID_DOMAIN],
    ['-example.com', INVALID_DOMAIN],
    ['example-.com', INVALID_DOMAIN],
    ['exa_mple.com', INVALID_DOMAIN],
    ['example..com', INVALID_DOMAIN],
    ['.example.com', INVALID_DOMAIN],
    ['example.com.', INVALID_DOMAIN],
    ['exam ple.com', INVALID_DOMAIN],
    ['example.com\n', INVALID_DOMAIN],
    ['<b>x</b>.com', INVALID_DOMAIN],
    // Outside the CJK unified ideographs: Hangul, full-width letters, an astral ideograph.
    ['예시.한국', INVALID_DOMAIN],
    ['ｅｘａｍｐｌｅ.com', INVALID_DOMAIN],
    ['𠀀.中国', INVALID_DOMAIN],
  ])('%j → %j', (url, error) => expect(check_root_domain(url)).toBe(error));
});

test.each([
  ['', null],
  ['备注八个字以内', null],
  ['12345678', null],
  ['123456789', '备注最多 8 个字符'],
  // Code points: eight astral characters are eight characters, not sixteen.
  ['😀😀😀😀😀😀😀😀', null],
  ['九个字的备注九个字的', '备注最多 8 个字符'],
])('note %j → %j', (note, error) => expect(check_note(note)).toBe(error));

describe('TXT host record', () => {
  const BAD = '主机记录格式不正确';
  test.each([
    ['_acme-challenge.www', null],
    ['_murvex', null],
    ['_', null],
    ['a', null],
    ['a._.b', null],
    ['x1-y2_z3', null],
    [label(63), null],
    ['', '请输入主机记录'],
    [label(64), '主机记录最长 63 个字符'],
    // Too long is reported before the pattern is tried.
    [`-${label(63)}`, '主机记录最长 63 个字符'],
    ['-abc', BAD],
    ['abc-', BAD],
    ['abc_', BAD],
    ['a..b', BAD],
    ['.a', BAD],
    ['a.', BAD],
    ['a b', BAD],
    ['主机', BAD],
  ])('%j → %j', (record, error) => expect(check_txt_record(record)).toBe(error));
});

test.each([
  ['', '请输入记录值'],
  ['v=abc', null],
  ['值'.repeat(255), null],
  ['值'.repeat(256), '记录值最长 255 个字符'],
])('TXT value of %# → %j', (value, error) => expect(check_txt_value(value)).toBe(error));

describe('search', () => {
  const d = (id: number, domain: string, note = ''): DomainView => ({ id, domain, note, type: 1, isSystem: false, createdTime: 0 });
  const list = [d(1, 'Example.test', '主域名'), d(2, 'murvex-free.test'), d(3, '例子.中国', '中文域名')];
  test.each([
    ['', [1, 2, 3]],
    ['example', [1]],
    ['EXAMPLE.TEST', [1]],
    ['域名', [1, 3]],
    ['.test', [1, 2]],
    // Domain and note joined by one space: a search across the two matches.
    ['test 主', [1]],
    // Taken as typed: a space alone matches every row (each joined text holds one).
    [' ', [1, 2, 3]],
    [' example', []],
    ['nothing', []],
  ])('%j → %j', (search, ids) => expect(filter_domains(list, search).map((x) => x.id)).toEqual(ids));
});
