import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../../test/fake_ipc';
import { useServiceData } from './use_service_data';

beforeEach(() => void install_fake_ipc('console'));
afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

test('the list is known once a load gives it: none while one runs; a failed reload keeps the earlier list and says so; late replies are dropped', async () => {
  const replies: { answer: (reply: unknown) => Promise<void> }[] = [];
  const fetch = () => new Promise((resolve) => replies.push({ answer: (reply) => act(async () => resolve(reply)) }));
  const list = (data: unknown) => (Array.isArray(data) ? (data as string[]) : null);
  const { result, rerender } = renderHook(({ open }) => useServiceData(open, fetch, list), { initialProps: { open: true } });
  const shown = () => [result.current.known, result.current.failed];
  const ok = (data: unknown) => ({ code: 10000, msg: '', data });
  const reopen = () => {
    rerender({ open: false });
    rerender({ open: true });
  };

  expect(shown()).toEqual([null, false]);
  await replies[0].answer({ code: 40000, msg: '失败', data: null });
  expect(shown()).toEqual([null, true]);
  act(() => result.current.reload());
  expect(shown()).toEqual([null, false]);
  await replies[1].answer(ok(['上海 1']));
  expect(shown()).toEqual([['上海 1'], false]);

  // Another opening: nothing known until its own load ends; when that fails, the earlier list, marked.
  reopen();
  expect(shown()).toEqual([null, false]);
  await replies[2].answer(ok({ not: 'a list' }));
  expect(shown()).toEqual([['上海 1'], true]);

  // A reply to an opening that was closed again is not taken.
  reopen();
  reopen();
  await replies[3].answer(ok(['过期']));
  expect(shown()).toEqual([null, false]);
  await replies[4].answer(ok(['杭州 2']));
  expect(shown()).toEqual([['杭州 2'], false]);
  expect(replies).toHaveLength(5);
});
