// The page's theme: light, dark or following the system. Shares the "mx-theme" key and the
// "mx-dark" class with the inline script in index.html, keeps both windows in step through the
// storage event, and tells the host so the native window appearance follows.
import { useSyncExternalStore } from 'react';
import { inShell } from '../host';
import { host } from '../host/commands';

export type ThemeMode = 'light' | 'dark' | 'system';

const THEME_KEY = 'mx-theme';
const DARK_CLASS = 'mx-dark';
const DARK_QUERY = '(prefers-color-scheme: dark)';

type Listener = () => void;

let mode: ThemeMode = 'light';
let dark = false;
const subscribers = new Set<Listener>();
let started = false;

export function read_theme_mode(): ThemeMode {
  try {
    const v = window.localStorage.getItem(THEME_KEY);
    return v === 'dark' || v === 'light' || v === 'system' ? v : 'light';
  } catch {
    return 'light';
  }
}

function system_dark(): boolean {
  try {
    return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
  } catch {
    return false;
  }
}

function effective_dark(m: ThemeMode): boolean {
  return m === 'system' ? system_dark() : m === 'dark';
}

function apply_class(): void {
  document.documentElement.classList.toggle(DARK_CLASS, dark);
}

function tell_host(m: ThemeMode): void {
  if (!inShell()) return;
  host.set_window_theme(m).catch(() => {});
}

function notify(): void {
  for (const fn of [...subscribers]) fn();
}

function adopt(m: ThemeMode, store: boolean): void {
  mode = m;
  if (store) {
    try {
      window.localStorage.setItem(THEME_KEY, m);
    } catch {
      /* not saved */
    }
  }
  dark = effective_dark(m);
  apply_class();
  tell_host(m);
  notify();
}

export function get_theme_mode(): ThemeMode {
  return mode;
}

export function is_dark(): boolean {
  return dark;
}

export function set_theme_mode(m: ThemeMode): void {
  adopt(m, true);
}

export function subscribe(fn: Listener): () => void {
  subscribers.add(fn);
  return () => {
    subscribers.delete(fn);
  };
}

function on_system_change(): void {
  if (mode !== 'system') return;
  const next = system_dark();
  if (next === dark) return;
  dark = next;
  apply_class();
  notify();
}

function on_storage(e: StorageEvent): void {
  if (e.key !== THEME_KEY) return;
  const next = read_theme_mode();
  if (next !== mode) adopt(next, false);
}

/**
 * Reads the stored mode, applies it, tells the host and starts following changes. Once per page;
 * the returned function stops following.
 */
export function start_theme(): () => void {
  mode = read_theme_mode();
  dark = effective_dark(mode);
  apply_class();
  tell_host(mode);
  if (started) return () => {};
  started = true;
  window.addEventListener('storage', on_storage);
  let media: MediaQueryList | undefined;
  try {
    media = window.matchMedia?.(DARK_QUERY);
    media?.addEventListener('change', on_system_change);
  } catch {
    /* no media queries */
  }
  return () => {
    started = false;
    window.removeEventListener('storage', on_storage);
    media?.removeEventListener('change', on_system_change);
  };
}

export function useThemeMode(): ThemeMode {
  return useSyncExternalStore(subscribe, get_theme_mode);
}

export function useIsDark(): boolean {
  return useSyncExternalStore(subscribe, is_dark);
}
