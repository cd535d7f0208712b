import { expect, test } from 'vitest';
import { api_outcome, refusal_text } from './outcome';

test.each([
  ['success', () => Promise.resolve({ code: 10000, msg: 'ok', data: 7 }), { kind: 'ok', data: 7 }, '失败'],
  [
    'refusal with a message',
    () => Promise.resolve({ code: 40000, msg: '域名已存在', data: null }),
    { kind: 'refused', msg: '域名已存在' },
    '域名已存在',
  ],
  ['refusal without a message', () => Promise.resolve({ code: 40000, msg: '', data: null }), { kind: 'refused', msg: '' }, '失败'],
  ['a message that is not text', () => Promise.resolve({ code: 40000, msg: { x: 1 }, data: null }), { kind: 'refused', msg: '' }, '失败'],
  ['a body that is not JSON', () => Promise.resolve('<html>busy</html>'), { kind: 'refused', msg: '' }, '失败'],
  ['no reply', () => Promise.reject(new Error('请求失败：offline')), { kind: 'no-reply' }, '失败'],
])('%s', async (_, call, outcome, text) => {
  const got = await api_outcome((call as () => Promise<never>)());
  expect(got).toEqual(outcome);
  expect(refusal_text(got, '失败')).toBe(text);
});
