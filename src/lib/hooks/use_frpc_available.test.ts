import { act, renderHook } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../../test/fake_ipc';
import { useFrpcAvailable } from './use_frpc_available';

afterEach(remove_fake_ipc);

test.each([
  ['an answer of false', () => false, false],
  ['an answer of true', () => true, true],
  ['a failed call', () => Promise.reject('不可用'), true],
])('%s', async (_, answer, expected) => {
  let release!: () => void;
  const ipc = install_fake_ipc('console', { frpc_available: () => new Promise<void>((r) => (release = r)).then(answer) });
  const { result, rerender } = renderHook(({ trigger }) => useFrpcAvailable(trigger), { initialProps: { trigger: 1 } });
  expect(result.current).toBeUndefined();
  await act(async () => release());
  expect(result.current).toBe(expected);
  // A new trigger asks again and is pending until its answer comes.
  rerender({ trigger: 2 });
  expect(result.current).toBeUndefined();
  await act(async () => release());
  expect(result.current).toBe(expected);
  expect(ipc.calls.filter((c) => c.cmd === 'frpc_available')).toHaveLength(2);
});
