import { renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { core_component_row } from './core_component';
import { close_action_of } from './GeneralSection';
import { MULTI_CLICK_GAP_MS, useMultiClick } from './use_multi_click';

describe('five quick clicks', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // Gaps in milliseconds before each click after the first.
  test.each([
    ['five clicks each within the gap', [100, 699, 300, 50], 1],
    ['four, a pause longer than the gap, then one', [100, 100, 100, MULTI_CLICK_GAP_MS + 1], 0],
    ['a pause resets, then five more', [MULTI_CLICK_GAP_MS + 1, 10, 10, 10, 10], 1],
    ['ten quick clicks open twice: the count starts again after each opening', [10, 10, 10, 10, 10, 10, 10, 10, 10], 2],
    ['nine quick clicks open once', [10, 10, 10, 10, 10, 10, 10, 10], 1],
  ])('%s', (_, gaps, runs) => {
    const action = vi.fn();
    const { result } = renderHook(() => useMultiClick(5, action));
    result.current();
    for (const gap of gaps) {
      vi.advanceTimersByTime(gap);
      result.current();
    }
    expect(action).toHaveBeenCalledTimes(runs);
  });

  test('leaving the screen cancels the pending reset', () => {
    const { result, unmount } = renderHook(() => useMultiClick(5, vi.fn()));
    result.current();
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

test.each([
  [undefined, '—', 'frp for Linux'],
  [{ expected: '0.71.0', actual: '0.71.0' }, 'v0.71.0', 'frp for Linux'],
  [{ expected: '0.71.0', actual: '0.70.0' }, 'v0.70.0 · 异常', '版本与预期 v0.71.0 不符，请重新安装 Murvex 修复'],
  [{ expected: '0.71.0', actual: null }, '未就位', '核心组件缺失或已损坏（可能被安全软件隔离），请重新安装 Murvex 修复'],
  [{ expected: '0.71.0', actual: '' }, '未就位', '核心组件缺失或已损坏（可能被安全软件隔离），请重新安装 Murvex 修复'],
])('core component row for %j', (info, value, description) => {
  expect(core_component_row(info, 'Linux')).toEqual({ value, description });
});

test.each([
  ['quit', 'quit'],
  ['tray', 'tray'],
  ['hide', 'tray'],
  ['', 'tray'],
])('close action %j shows as %s', (text, action) => {
  expect(close_action_of(text)).toBe(action);
});
