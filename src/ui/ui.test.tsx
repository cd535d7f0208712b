import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { dashboard_address } from '../lib/dashboard';
import { track_suspended } from '../lib/suspend';
import { SegmentedControl } from './SegmentedControl';

afterEach(cleanup);

describe('SegmentedControl', () => {
  test.each([
    ['seg', 'seg seg-slide', 'seg-item'],
    ['filter', 'tn-filters seg-slide', 'tn-fbtn'],
    ['view', 'tn-viewtog seg-slide', 'tn-vbtn'],
    ['apb', 'apb-seg seg-slide', 'apb-seg-item'],
    ['log', 'd6-filter d6-filter-eq seg-slide', 'd6-chip'],
  ] as const)('variant %s classes; clicks unless disabled', (variant, rootClass, itemClass) => {
    const onChange = vi.fn();
    const { container, rerender } = render(
      <SegmentedControl variant={variant} value="a" onChange={onChange} options={[{ value: 'a', label: 'A' }, { value: 'b', label: 'B' }, { value: 'c', label: 'C', disabled: true }]} />,
    );
    expect(container.firstElementChild!.className).toBe(rootClass);
    expect(screen.getByText('A').className).toBe(`${itemClass} on`);
    expect(screen.getByText('B').className).toBe(itemClass);
    fireEvent.click(screen.getByText('B'));
    fireEvent.click(screen.getByText('C'));
    expect(onChange.mock.calls).toEqual([['b']]);
    rerender(<SegmentedControl variant={variant} value="a" disabled onChange={onChange} options={[{ value: 'a', label: 'A' }, { value: 'b', label: 'B' }]} />);
    expect(container.firstElementChild!.className).toBe(`${rootClass} disabled`);
    fireEvent.click(screen.getByText('B'));
    expect(onChange).toHaveBeenCalledTimes(1);
  });
});

test.each([
  ['', 'https://dash.example.test/'],
  ['account/verify', 'https://dash.example.test/account/verify'],
  ['/account/verify', 'https://dash.example.test/account/verify'],
  ['/purchase/plan', 'https://dash.example.test/purchase/plan'],
])('dashboard address of %j', (path, url) => {
  expect(dashboard_address(path)).toBe(url);
});

test('the suspended attribute follows the document visibility', () => {
  let state: DocumentVisibilityState = 'hidden';
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  const stop = track_suspended();
  const attr = () => document.documentElement.hasAttribute('data-mx-suspended');
  expect(attr()).toBe(true);
  state = 'visible';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(attr()).toBe(false);
  state = 'hidden';
  document.dispatchEvent(new Event('visibilitychange'));
  expect(attr()).toBe(true);
  stop();
  delete (document as { visibilityState?: unknown }).visibilityState;
});
