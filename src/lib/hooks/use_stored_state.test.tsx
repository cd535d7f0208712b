import { act, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { use_stored_state } from './use_stored_state';

const is_view = (v: unknown): v is 'table' | 'cards' => v === 'table' || v === 'cards';
afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

test.each([
  [null, 'table'],
  ['"cards"', 'cards'],
  ['"table"', 'table'],
  ['cards', 'table'],
  ['"grid"', 'table'],
  ['{"a":1}', 'table'],
])('stored %j reads as %j', (stored, value) => {
  if (stored !== null) localStorage.setItem('k', stored);
  const { result } = renderHook(() => use_stored_state('k', 'table', is_view));
  expect(result.current[0]).toBe(value);
});

test('a change is written back as JSON; a refused write keeps the value for now', () => {
  const { result } = renderHook(() => use_stored_state('k', 'table', is_view));
  act(() => result.current[1]('cards'));
  expect(localStorage.getItem('k')).toBe('"cards"');
  vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
    throw new Error('quota');
  });
  act(() => result.current[1]('table'));
  expect(result.current[0]).toBe('table');
  expect(localStorage.getItem('k')).toBe('"cards"');
});
