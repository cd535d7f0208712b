import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { Drawer, Modal } from 'antd';
import { useState } from 'react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { dashboard_address } from '../lib/dashboard';
import { mark_stillness_on_root } from '../lib/stillness';
import { Icon } from './Icon';
import { ICON_PATHS, type IconName } from './icons';
import { LoadBar } from './LoadBar';
import { SegmentedControl } from './SegmentedControl';
import { StatusDot } from './StatusDot';
import { TierChip } from './TierChip';
import { CutText, Tip, TipHost } from './Tip';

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

test('the root is suspended while the document is hidden, and still while it is hidden or its window is not focused', () => {
  let state: DocumentVisibilityState = 'hidden';
  let focused = true;
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => state });
  const hasFocus = vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
  const stop = mark_stillness_on_root();
  const marks = () => ['data-mx-suspended', 'data-mx-still'].filter((a) => document.documentElement.hasAttribute(a));
  expect(marks()).toEqual(['data-mx-suspended', 'data-mx-still']);
  const steps: [DocumentVisibilityState, boolean, string, string[]][] = [
    ['visible', true, 'visibilitychange', []],
    ['visible', false, 'blur', ['data-mx-still']],
    ['visible', true, 'focus', []],
    ['hidden', false, 'visibilitychange', ['data-mx-suspended', 'data-mx-still']],
    ['visible', false, 'visibilitychange', ['data-mx-still']],
  ];
  for (const [visibility, focus, event, expected] of steps) {
    state = visibility;
    focused = focus;
    (event === 'visibilitychange' ? document : window).dispatchEvent(new Event(event));
    expect(marks(), `${visibility}, focused ${focus}`).toEqual(expected);
  }
  stop();
  focused = true;
  window.dispatchEvent(new Event('focus'));
  expect(marks()).toEqual(['data-mx-still']);
  hasFocus.mockRestore();
  delete (document as { visibilityState?: unknown }).visibilityState;
});

describe('icons', () => {
  test('the whole set: 52 names, each drawn', () => {
    const names = Object.keys(ICON_PATHS) as IconName[];
    expect(names).toHaveLength(52);
    const { container } = render(<>{names.map((n) => <Icon key={n} name={n} />)}</>);
    const drawn = [...container.querySelectorAll('svg')].map((svg) => [svg.dataset.icon, svg.querySelector('path')?.getAttribute('d')?.length ?? 0]);
    expect(drawn.map(([n]) => n)).toEqual(names);
    for (const [name, length] of drawn) expect(length, String(name)).toBeGreaterThan(8);
    expect(new Set(names.map((n) => ICON_PATHS[n])).size).toBe(52);
  });

  test('an unknown name fails loudly instead of drawing nothing', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Icon name={'chevL' as IconName} />)).toThrow('unknown icon "chevL"');
    expect(() => render(<Icon name={'toString' as IconName} />)).toThrow('unknown icon "toString"');
    vi.restoreAllMocks();
  });
});

describe('small widgets', () => {
  test.each([
    ['connected', '已连接', 'var(--mx-green)', true],
    ['connecting', '连接中', 'var(--mx-blue)', false],
    ['otherDevice', '其他设备连接', 'var(--mx-amber)', false],
    ['errored', '连接异常', 'var(--mx-red)', false],
    ['stopped', '已停止', 'var(--mx-faint)', false],
    ['banned', '已封禁', 'var(--mx-red)', false],
  ] as const)('status dot %s: tooltip, colour, pulse', (status, label, color, pulse) => {
    const { container } = render(<StatusDot status={status} />);
    const dot = container.firstElementChild as HTMLElement;
    expect(dot.getAttribute('aria-label')).toBe(label);
    expect(dot.title).toBe('');
    expect(dot.style.background).toBe(color);
    expect(dot.classList.contains('mx-live')).toBe(pulse);
  });

  test.each([
    [0.35, '35%', false],
    [0.7, '70%', false],
    [0.704, '70%', true],
    [1.4, '100%', true],
    [null, '0%', false],
    [NaN, '0%', false],
  ])('load bar at %s', (load, width, busy) => {
    const { container } = render(<LoadBar load={load} />);
    const bar = container.firstElementChild as HTMLElement;
    expect((bar.firstElementChild as HTMLElement).style.width).toBe(width);
    expect(bar.classList.contains('busy')).toBe(busy);
  });

  test.each([
    ['Zenit 专业版', 'mx-tier-zenit', 'Zenit 专业版'],
    ['corvo', 'mx-tier-corvo', 'corvo'],
    ['', 'mx-tier-nimbo', 'Nimbo'],
  ])('tier chip for %j', (label, cls, text) => {
    render(<TierChip label={label} />);
    expect(screen.getByText(text).className).toBe(`mx-tier ${cls}`);
  });
});

describe('tooltips', () => {
  const tips = () => [...document.querySelectorAll('.ant-tooltip:not(.ant-tooltip-hidden) .ant-tooltip-container')].map((t) => t.textContent);
  const hover = (el: Element) => fireEvent.mouseEnter(el);
  // A tooltip that closes stays until its closing motion has run out.
  const shows = (texts: string[]) => waitFor(() => expect(tips()).toEqual(texts), { timeout: 5000 });

  function Page({ overlay }: { overlay: 'modal' | 'drawer' }) {
    const [open, setOpen] = useState(false);
    return (
      <>
        <Tip title="外层">
          <div data-testid="outer">
            <Tip title="隧道设置">
              <button type="button" onClick={() => setOpen(true)}>
                打开
              </button>
            </Tip>
          </div>
        </Tip>
        {overlay === 'modal' ? <Modal open={open} footer={null} /> : <Drawer open={open} />}
      </>
    );
  }

  test.each(['modal', 'drawer'] as const)('only the innermost shows; a %s that opens closes it', async (overlay) => {
    render(<Page overlay={overlay} />, { wrapper: TipHost });
    hover(screen.getByTestId('outer'));
    await shows(['外层']);
    hover(screen.getByText('打开'));
    await shows(['隧道设置']);
    fireEvent.click(screen.getByText('打开'));
    await shows([]);
  });

  test('leaving the inner tip shows the outer one again; a tip whose element goes, or a scroll, takes the tooltip away', async () => {
    const { rerender } = render(
      <Tip title="外层">
        <div data-testid="outer">
          <Tip title="内层">
            <span>里面</span>
          </Tip>
        </div>
      </Tip>,
      { wrapper: TipHost },
    );
    hover(screen.getByTestId('outer'));
    hover(screen.getByText('里面'));
    await shows(['内层']);
    // Back onto the outer element.
    fireEvent.mouseLeave(screen.getByText('里面'), { relatedTarget: screen.getByTestId('outer') });
    await shows(['外层']);
    hover(screen.getByText('里面'));
    await shows(['内层']);
    rerender(
      <Tip title="外层">
        <div data-testid="outer" />
      </Tip>,
    );
    await shows(['外层']);
    fireEvent.scroll(window);
    await shows([]);
  });

  test('a cut text shows itself as its tooltip only when it is cut', async () => {
    render(<CutText text="家庭影音服务器远程访问线" />, { wrapper: TipHost });
    const text = screen.getByText('家庭影音服务器远程访问线');
    hover(text);
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(tips()).toEqual([]);
    fireEvent.mouseLeave(text);
    Object.defineProperties(text, { scrollWidth: { value: 200, configurable: true }, clientWidth: { value: 120, configurable: true } });
    hover(text);
    await shows(['家庭影音服务器远程访问线']);
  });

  test('a page that goes while a tip is pointed at leaves nothing scheduled', () => {
    vi.useFakeTimers();
    try {
      const { unmount } = render(
        <Tip title="账号">
          <button type="button">账号</button>
        </Tip>,
        { wrapper: TipHost },
      );
      hover(screen.getByText('账号'));
      unmount();
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});
