import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../test/fake_ipc';
import { ServiceDataError, type PartialData } from './api/load';
import { SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED } from './session';
import { build_loaded, load_keeping_shown, show_data, useShownMarks } from './shown_data';

afterEach(() => {
  cleanup();
  remove_fake_ipc();
});

const unreachable = () => Promise.reject(new ServiceDataError('no-reply'));
const never = () => new Promise<never>(() => {});
const STALE = { stale: true, staleReason: '无法连接到服务，请检查网络后重试' };

test('data shown before come back: at once with their load behind them once gone, after it while shown; stale when it fails; never for another account', async () => {
  const ipc = install_fake_ipc('console');
  await expect(load_keeping_shown('screen', unreachable)).rejects.toBeInstanceOf(ServiceDataError);
  await vi.waitFor(() => expect(ipc.listenerCount(SESSION_LOGOUT)).toBe(1));

  for (const event of [SESSION_LOGOUT, SESSION_EXPIRED, SESSION_RESTORED]) {
    const data = { failed: [], rows: [event] };
    const fresh: PartialData & { rows: string[] } = { failed: [], rows: [] };
    // Shown now: a load waits for its outcome; a failure gives the shown data again, marked stale.
    let hide = show_data('screen', data);
    await expect(load_keeping_shown('screen', unreachable)).resolves.toEqual({ ...data, ...STALE });
    await expect(load_keeping_shown('screen', async () => fresh)).resolves.toBe(fresh);
    hide();
    // Stale data that were shown come back unmarked while their load runs.
    hide = show_data('screen', { ...data, ...STALE });
    hide();

    // Gone: the kept data at once, however long the service takes, with what the load gives to come.
    const waiting = await load_keeping_shown<typeof fresh>('screen', never);
    expect(waiting).toMatchObject({ ...data, stale: false });
    expect(waiting.reloading).toBeInstanceOf(Promise);
    const failed = await load_keeping_shown<PartialData>('screen', unreachable);
    await expect(failed.reloading).resolves.toEqual({ ...data, ...STALE });
    const loaded = await load_keeping_shown<PartialData>('screen', async () => fresh);
    await expect(loaded.reloading).resolves.toBe(fresh);
    // Data shown while they wait for their load are not kept.
    const shown_waiting = { ...waiting, rows: ['waiting'] };
    show_data('screen', shown_waiting)();
    expect(await load_keeping_shown('screen', never)).toMatchObject(data);

    ipc.emit(event);
    await expect(load_keeping_shown('screen', unreachable), event).rejects.toBeInstanceOf(ServiceDataError);
  }
});

test('the marks are made of what shows now: its stale data, a new list for each new one, and data waiting for their load', () => {
  const { result } = renderHook(() => useShownMarks());
  const shown: (() => void)[] = [];
  const show = (key: string, data: PartialData) => act(() => void shown.push(show_data(key, data)));
  expect(result.current).toEqual({ stale: [], refreshing: false });

  const frame = { failed: [], ...STALE };
  show('console', frame);
  const marked = result.current.stale;
  expect(marked).toEqual([frame]);
  show('screen', { failed: [] });
  expect(result.current.stale).toBe(marked);
  const again = { ...frame };
  act(() => shown.shift()!());
  show('console', again);
  expect(result.current.stale).toEqual([again]);
  expect(result.current.stale).not.toBe(marked);

  show('other', { failed: [], reloading: never() });
  expect(result.current.refreshing).toBe(true);
  act(() => shown.forEach((hide) => hide()));
  expect(result.current).toEqual({ stale: [], refreshing: false });
});

test('what a loader builds on loaded data is built on what their load gives too', async () => {
  const fresh = { failed: [], n: 2 };
  const built = build_loaded({ failed: [], n: 1, reloading: Promise.resolve(fresh) }, (d) => ({ ...d, seen: d.n * 10 }));
  expect(built).toMatchObject({ n: 1, seen: 10 });
  await expect(built.reloading).resolves.toEqual({ ...fresh, seen: 20 });
  expect(
    build_loaded<PartialData & { n: number }, PartialData>({ failed: [], n: 3 }, (d) => ({ ...d, seen: d.n })).reloading,
  ).toBeUndefined();
});
