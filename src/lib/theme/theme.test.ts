import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../../test/fake_ipc';

let systemDark = false;
let mediaListeners: (() => void)[] = [];
let ipc: FakeIpc;
let stop: (() => void) | undefined;

async function fresh_theme() {
  vi.resetModules();
  return import('./index');
}

beforeEach(() => {
  systemDark = false;
  mediaListeners = [];
  window.matchMedia = ((q: string) => ({
    get matches() {
      return q.includes('dark') && systemDark;
    },
    addEventListener: (_: string, fn: () => void) => mediaListeners.push(fn),
    removeEventListener() {},
  })) as never;
  localStorage.clear();
  document.documentElement.classList.remove('mx-dark');
  ipc = install_fake_ipc('console');
});

afterEach(() => {
  stop?.();
  stop = undefined;
  remove_fake_ipc();
});

const themeCalls = () => ipc.calls.filter((c) => c.cmd === 'set_window_theme').map((c) => c.args.mode);

describe('reading the stored mode', () => {
  test.each([
    ['dark', 'dark', true],
    ['light', 'light', false],
    ['system', 'system', false],
    ['Dark', 'light', false],
    ['nonsense', 'light', false],
    [null, 'light', false],
  ])('stored %s → %s (dark %s)', async (stored, mode, dark) => {
    if (stored !== null) localStorage.setItem('mx-theme', stored);
    const theme = await fresh_theme();
    stop = theme.start_theme();
    expect(theme.get_theme_mode()).toBe(mode);
    expect(theme.is_dark()).toBe(dark);
    expect(document.documentElement.classList.contains('mx-dark')).toBe(dark);
    expect(themeCalls()).toEqual([mode]);
  });
});

describe('set_theme_mode', () => {
  test('stores, toggles the class, tells the host, then notifies', async () => {
    const theme = await fresh_theme();
    stop = theme.start_theme();
    const seen: [string, boolean, string | null, string[]][] = [];
    theme.subscribe(() =>
      seen.push([theme.get_theme_mode(), document.documentElement.classList.contains('mx-dark'), localStorage.getItem('mx-theme'), themeCalls()]),
    );
    theme.set_theme_mode('dark');
    expect(seen).toEqual([['dark', true, 'dark', ['light', 'dark']]]);
  });

  test('a storage event from the other window is adopted without writing back', async () => {
    const theme = await fresh_theme();
    stop = theme.start_theme();
    localStorage.setItem('mx-theme', 'dark'); // written by the other window
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    window.dispatchEvent(new StorageEvent('storage', { key: 'mx-theme', newValue: 'dark' }));
    expect(theme.get_theme_mode()).toBe('dark');
    expect(document.documentElement.classList.contains('mx-dark')).toBe(true);
    expect(themeCalls()).toEqual(['light', 'dark']);
    expect(setItem).not.toHaveBeenCalled();
    window.dispatchEvent(new StorageEvent('storage', { key: 'other', newValue: 'x' }));
    window.dispatchEvent(new StorageEvent('storage', { key: 'mx-theme', newValue: 'dark' }));
    expect(themeCalls()).toEqual(['light', 'dark']);
    setItem.mockRestore();
  });

  test.each([
    ['system', true],
    ['dark', false],
    ['light', false],
  ])('a system appearance change with mode %s changes the page: %s', async (mode, changes) => {
    localStorage.setItem('mx-theme', mode);
    const theme = await fresh_theme();
    stop = theme.start_theme();
    const before = theme.is_dark();
    const notified = vi.fn();
    theme.subscribe(notified);
    systemDark = true;
    mediaListeners.forEach((fn) => fn());
    expect(theme.is_dark() !== before).toBe(changes);
    expect(notified).toHaveBeenCalledTimes(changes ? 1 : 0);
    expect(themeCalls()).toEqual([mode]);
  });
});
