import { act, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { useNow } from './uptime';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete (document as { visibilityState?: unknown }).visibilityState;
});

test.each([
  ['hidden', 'visibilitychange'],
  ['unfocused', 'blur'],
] as const)('the clock ticks every second in a focused window, stands still while it is %s and catches up at once', (still, event) => {
  vi.useFakeTimers({ now: 0 });
  let visibility: DocumentVisibilityState = 'visible';
  let focused = true;
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });
  vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
  const set = (calm: boolean) => {
    if (still === 'hidden') visibility = calm ? 'hidden' : 'visible';
    else focused = !calm;
    const back = event === 'blur' && !calm ? 'focus' : event;
    act(() => void (back === 'visibilitychange' ? document : window).dispatchEvent(new Event(back)));
  };
  const { result } = renderHook(() => useNow(true));
  act(() => void vi.advanceTimersByTime(2000));
  expect(result.current).toBe(2000);

  set(true);
  act(() => void vi.advanceTimersByTime(10_000));
  expect(result.current).toBe(2000);
  expect(vi.getTimerCount()).toBe(0);

  set(false);
  expect(result.current).toBe(12_000);
  act(() => void vi.advanceTimersByTime(1000));
  expect(result.current).toBe(13_000);
});
