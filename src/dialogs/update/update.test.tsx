import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';
import { TestRoot } from '../../test/TestRoot';
import { parse_release_notes, ReleaseNotes } from './ReleaseNotes';
import { percent } from '../../lib/update/schedule';
import { progress_reporter } from '../../lib/update/updater';
import { UpdateProvider, useUpdate } from './UpdateProvider';

const MIN = 60_000;
const HOUR = 60 * MIN;
let ipc: FakeIpc;
let answer: () => unknown;

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000_000_000 });
  answer = () => null;
  ipc = install_fake_ipc('console', { 'plugin:updater|check': () => answer() });
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  remove_fake_ipc();
});

const checks = () => ipc.calls.filter((c) => c.cmd === 'plugin:updater|check').length;
const wrapper = ({ children }: { children: ReactNode }) => <UpdateProvider>{children}</UpdateProvider>;
const advance = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

describe('update schedule', () => {
  test('first check after 3 s, then none before the drawn 22–24 h due time', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.5); // due 23 h later
    answer = () => ({ version: '2.1.0', body: '', date: 'd', rid: 1 });
    const { result } = renderHook(() => useUpdate(), { wrapper });
    await advance(2_999);
    expect(checks()).toBe(0);
    await advance(1);
    expect(checks()).toBe(1);
    expect(result.current.hasUpdate).toBe(true);
    expect(result.current.pending?.notes).toBeUndefined();
    // Due at 3 s + 23 h; ticks run every 10 min from mount, so the 23 h tick is still early.
    await advance(23 * HOUR + 10 * MIN - 3_000 - 1);
    expect(checks()).toBe(1);
    answer = () => null;
    await advance(1);
    expect(checks()).toBe(2);
    expect(result.current.hasUpdate).toBe(false);
    expect(ipc.calls.filter((c) => c.cmd === 'plugin:resources|close').map((c) => c.args)).toEqual([{ rid: 1 }]);
  });

  test('a failed check is retried 30 min later and keeps the earlier update', async () => {
    vi.spyOn(Math, 'random').mockReturnValue(0.999);
    answer = () => ({ version: '2.1.0', body: 'x', rid: 1 });
    const { result } = renderHook(() => useUpdate(), { wrapper });
    await advance(3_000);
    let now: 'found' | 'latest' | 'error' | undefined;
    answer = () => {
      throw 'network down';
    };
    await act(async () => {
      now = await result.current.checkNow();
    });
    expect(now).toBe('error');
    expect(result.current.hasUpdate).toBe(true);
    // Due 30 min after the failure at 3 s: the ticks at 10, 20 and 30 min are early, 40 min checks.
    await advance(30 * MIN);
    expect(checks()).toBe(2);
    await advance(10 * MIN);
    expect(checks()).toBe(3);
  });

  test('useUpdate outside the provider fails; unmount stops the timers', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => renderHook(() => useUpdate())).toThrow('useUpdate 必须在 UpdateProvider 内使用');
    const { unmount } = renderHook(() => useUpdate(), { wrapper });
    unmount();
    await advance(HOUR);
    expect(checks()).toBe(0);
  });
});

describe('update dialog', () => {
  test('a check that finishes during the download keeps the update being installed', async () => {
    vi.useRealTimers();
    let fail!: (e: unknown) => void;
    ipc.handlers['plugin:updater|download_and_install'] = () => new Promise((_, reject) => (fail = reject));
    answer = () => ({ version: '2.1.0', body: '', rid: 1 });
    let state!: ReturnType<typeof useUpdate>;
    function Probe() {
      state = useUpdate();
      return null;
    }
    render(
      <TestRoot>
        <UpdateProvider>
          <Probe />
        </UpdateProvider>
      </TestRoot>,
    );
    await act(async () => void (await state.checkNow()));
    act(() => state.openModal());
    const confirm = screen.getByRole('button', { name: '更新并重启' });
    act(() => {
      confirm.click();
      confirm.click();
    });
    await screen.findByText('正在下载更新');
    expect(ipc.calls.filter((c) => c.cmd === 'plugin:updater|download_and_install')).toHaveLength(1);
    expect(screen.queryByTitle('关闭')).toBeNull();

    answer = () => ({ version: '2.2.0', body: '', rid: 2 });
    await act(async () => expect(await state.checkNow()).toBe('found'));
    answer = () => null;
    await act(async () => expect(await state.checkNow()).toBe('latest'));
    expect(state.pending?.version).toBe('2.1.0');
    expect(screen.getByText('正在下载更新')).toBeTruthy();
    expect(ipc.calls.filter((c) => c.cmd === 'plugin:resources|close').map((c) => c.args)).toEqual([{ rid: 2 }]);

    // A failure, then "重试", installs the same update.
    await act(async () => fail(new Error('签名校验失败')));
    await screen.findByText('签名校验失败');
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await screen.findByText('正在下载更新');
    expect(ipc.calls.filter((c) => c.cmd === 'plugin:updater|download_and_install').map((c) => c.args.rid)).toEqual([1, 1]);

    // Once closed, checks replace it again.
    await act(async () => fail(new Error('x')));
    fireEvent.click(await screen.findByTitle('关闭'));
    answer = () => ({ version: '2.3.0', body: '', rid: 3 });
    await act(async () => void (await state.checkNow()));
    expect(state.pending?.version).toBe('2.3.0');
  });
});

describe('progress', () => {
  test('events become download and install phases', () => {
    const seen: unknown[] = [];
    const on = progress_reporter((p) => seen.push(p));
    on({ event: 'Progress', data: { chunkLength: 10 } });
    on({ event: 'Started', data: { contentLength: 100 } });
    on({ event: 'Progress', data: { chunkLength: 40 } });
    on({ event: 'Finished' });
    expect(seen).toEqual([
      { downloaded: 10, total: undefined, stage: 'download' },
      { downloaded: 10, total: 100, stage: 'download' },
      { downloaded: 50, total: 100, stage: 'download' },
      { downloaded: 50, total: 100, stage: 'install' },
    ]);
    expect([percent(50, 100), percent(5, undefined), percent(5, 0), percent(250, 100), percent(1, 3)]).toEqual([50, 0, 0, 100, 33]);
  });
});

describe('release notes', () => {
  test('headings, one list with bold, paragraphs; never HTML', () => {
    const notes = '## 新版本\r\n- **更快** 的启动\n- 修复\n\n普通一行 <b>x</b>';
    expect(parse_release_notes(notes)).toEqual([
      { kind: 'heading', text: '新版本' },
      { kind: 'list', items: ['**更快** 的启动', '修复'] },
      { kind: 'paragraph', text: '普通一行 <b>x</b>' },
    ]);
    vi.useRealTimers();
    const { container } = render(<ReleaseNotes notes={notes} />);
    expect(container.querySelectorAll('h4')).toHaveLength(1);
    expect(container.querySelectorAll('ul > li')).toHaveLength(2);
    expect(container.querySelector('li strong')?.textContent).toBe('更快');
    expect(container.querySelector('p')?.textContent).toBe('普通一行 <b>x</b>');
    expect(container.querySelector('p b')).toBeNull();
  });
});
