import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { useBusyGuard } from './use_busy_guard';
import { set_toast_api } from '../toast';
import { useDropLate } from './use_drop_late';
import { useRefresh } from './use_refresh';
import { useRevalidate } from './use_revalidate';
import { useShownTarget } from './use_shown_target';

afterEach(cleanup);

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((a, b) => {
    resolve = a;
    reject = b;
  });
  return { promise, resolve, reject };
}

describe('useDropLate', () => {
  test('answers after unmount or a key change never arrive; current ones do', async () => {
    const seen: string[] = [];
    const { result, rerender, unmount } = renderHook(({ open }) => useDropLate(open), { initialProps: { open: true } });
    const early = deferred<string>();
    const failing = deferred<string>();
    result.current(early.promise).then((v) => seen.push(v));
    result.current(failing.promise).catch((e) => seen.push(`caught ${e}`));
    rerender({ open: false });
    rerender({ open: true });
    const current = deferred<string>();
    result.current(current.promise).then((v) => seen.push(v));
    await act(async () => {
      early.resolve('before close');
      failing.reject('boom');
      current.resolve('after reopen');
    });
    expect(seen).toEqual(['after reopen']);

    const late = deferred<string>();
    result.current(late.promise).then((v) => seen.push(v));
    unmount();
    await act(async () => late.resolve('after unmount'));
    expect(seen).toEqual(['after reopen']);
  });
});

describe('useBusyGuard', () => {
  function Sender({ send }: { send: () => Promise<void> }) {
    const { busy, run } = useBusyGuard();
    return (
      <button type="button" data-busy={busy} onClick={() => void run(send)}>
        发送
      </button>
    );
  }

  test('two clicks in one frame send once; the next click after it settles sends again', async () => {
    const pending = deferred<void>();
    const send = vi.fn(() => pending.promise);
    render(<Sender send={send} />);
    const button = screen.getByRole('button');
    // Both clicks land before React renders the busy state.
    act(() => {
      button.click();
      button.click();
    });
    expect(send).toHaveBeenCalledTimes(1);
    expect(button.dataset.busy).toBe('true');
    fireEvent.click(button);
    expect(send).toHaveBeenCalledTimes(1);
    await act(async () => pending.resolve());
    expect(button.dataset.busy).toBe('false');
    fireEvent.click(button);
    expect(send).toHaveBeenCalledTimes(2);
  });

  test('a failing action releases the guard and passes its error on; a key change forgets a running one', async () => {
    const { result, rerender } = renderHook(({ k }) => useBusyGuard(k), { initialProps: { k: 1 } });
    await act(async () => {
      await expect(result.current.run(() => Promise.reject(new Error('down')))).rejects.toThrow('down');
    });
    expect(result.current.busy).toBe(false);
    const stuck = deferred<void>();
    act(() => void result.current.run(() => stuck.promise));
    expect(result.current.busy).toBe(true);
    rerender({ k: 2 });
    expect(result.current.busy).toBe(false);
    const again = vi.fn();
    await act(async () => void (await result.current.run(again)));
    expect(again).toHaveBeenCalledTimes(1);
    // The forgotten action settling later does not touch the new state.
    act(() => void result.current.run(() => new Promise(() => {})));
    await act(async () => stuck.resolve());
    expect(result.current.busy).toBe(true);
  });

  test('after: waits for the running action, failed or not, then runs; at once when idle', async () => {
    const { result } = renderHook(() => useBusyGuard());
    const order: string[] = [];
    const first = deferred<void>();
    let queued!: Promise<string>;
    act(() => {
      void result.current.run(() => first.promise).catch(() => {});
      queued = result.current.after(async () => {
        order.push('queued ran');
        return 'done';
      });
    });
    await act(async () => {});
    expect(order).toEqual([]);
    await act(async () => first.reject(new Error('down')));
    await expect(queued).resolves.toBe('done');
    expect(order).toEqual(['queued ran']);
    expect(result.current.busy).toBe(false);
    await act(async () => void (await result.current.after(() => order.push('idle'))));
    expect(order.at(-1)).toBe('idle');
  });
});

describe('useRevalidate', () => {
  test('resolves true after a clean revalidation, false when a route ends in an error', async () => {
    let fail = false;
    let refresh!: () => Promise<boolean>;
    function Screen() {
      refresh = useRevalidate();
      return <span>screen</span>;
    }
    const router = createMemoryRouter([
      {
        path: '/',
        loader: () => {
          if (fail) throw new Error('loader down');
          return null;
        },
        Component: Screen,
        ErrorBoundary: () => <span>failed</span>,
      },
    ]);
    render(<RouterProvider router={router} />);
    await screen.findByText('screen');
    await act(async () => expect(await refresh()).toBe(true));
    fail = true;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => expect(await refresh()).toBe(false));
    await screen.findByText('failed');
    vi.restoreAllMocks();
  });
});

describe('useRefresh', () => {
  test('the extra read decides with the routes; a refresh that ends after its screen left shows nothing', async () => {
    const toasts = { success: vi.fn(), error: vi.fn() };
    set_toast_api(toasts as never);
    let extra = deferred<boolean>();
    let refresh!: () => void;
    function Screen() {
      ({ refresh } = useRefresh('已刷新', () => extra.promise));
      return <span>screen</span>;
    }
    const router = createMemoryRouter([{ path: '/', loader: () => null, Component: Screen }]);
    const { unmount } = render(<RouterProvider router={router} />);
    await screen.findByText('screen');
    for (const [ok, toasted] of [[false, toasts.error], [true, toasts.success]] as const) {
      extra = deferred<boolean>();
      act(() => refresh());
      await act(async () => extra.resolve(ok));
      await vi.waitFor(() => expect(toasted).toHaveBeenCalledTimes(1));
    }
    expect(toasts.error).toHaveBeenCalledWith('刷新失败，请稍后重试');
    expect(toasts.success).toHaveBeenCalledWith('已刷新');

    extra = deferred<boolean>();
    act(() => refresh());
    unmount();
    await act(async () => extra.resolve(true));
    await act(async () => {});
    expect(toasts.success).toHaveBeenCalledTimes(1);
    expect(toasts.error).toHaveBeenCalledTimes(1);
    set_toast_api(null);
  });
});

test('useShownTarget keeps the last target after it is cleared and follows a new one', () => {
  const a = { id: 1 };
  const b = { id: 2 };
  const { result, rerender } = renderHook(({ target }: { target: { id: number } | null }) => useShownTarget(target), {
    initialProps: { target: null as { id: number } | null },
  });
  const seen = [result.current];
  for (const target of [a, null, b, null]) {
    rerender({ target });
    seen.push(result.current);
  }
  expect(seen).toEqual([null, a, a, b, b]);
});
