// The page's bridge to the host: commands, events between windows and from the host.
// Inside the shell this talks to window.__MURVEX_IPC__, which the host injects into each window.

export type UnlistenFn = () => void;

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

interface Channel {
  id: number;
  toJSON(): string;
  close(): void;
}

interface MurvexIpc {
  label: string;
  /** False when the view draws without a compositor; absent means it has one. */
  composited?: boolean;
  invoke(cmd: string, payload?: unknown): Promise<unknown>;
  channel(onMessage: (payload: unknown) => void): Channel;
  listen(event: string, handler: (e: HostEvent<unknown>) => void, target?: string): Promise<() => Promise<void>>;
}

declare global {
  interface Window {
    __MURVEX_IPC__?: MurvexIpc;
  }
}

function ipc(): MurvexIpc {
  const bridge = window.__MURVEX_IPC__;
  if (!bridge) throw new Error('host bridge unavailable');
  return bridge;
}

/** True when the page runs inside the shell. */
export function inShell(): boolean {
  return typeof window !== 'undefined' && window.__MURVEX_IPC__ !== undefined;
}

/** This window's label ("login" or "console"). */
export function currentLabel(): string {
  return ipc().label;
}

/**
 * Whether the window's view draws through a compositor, which keeps what it drew: without one, a
 * filter is applied again to everything under any change drawn over it.
 */
export function viewComposites(): boolean {
  return !inShell() || ipc().composited !== false;
}

/** Calls a host command; rejects with the host's error text. */
export function invoke<T>(cmd: string, args?: Record<string, unknown> | Uint8Array): Promise<T> {
  return ipc().invoke(cmd, args) as Promise<T>;
}

/** A channel whose messages the host sends while a command runs. */
export function createChannel<T>(onMessage: (message: T) => void): Channel {
  return ipc().channel(onMessage as (payload: unknown) => void);
}

async function register<T>(event: string, handler: (e: HostEvent<T>) => void, target?: string): Promise<UnlistenFn> {
  const unlisten = await ipc().listen(event, handler as (e: HostEvent<unknown>) => void, target);
  return () => {
    void unlisten();
  };
}

/** Listens for an event sent to any window. */
export function listen<T>(event: string, handler: (e: HostEvent<T>) => void): Promise<UnlistenFn> {
  return register(event, handler);
}

/** Listens for an event sent to this window (or to every window). */
export function listenOwnWindow<T>(event: string, handler: (e: HostEvent<T>) => void): Promise<UnlistenFn> {
  return register(event, handler, currentLabel());
}

/** Sends an event to every window. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event, payload: payload ?? null });
}

/** Sends an event to the window with this label. */
export async function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit_to', { target: label, event, payload: payload ?? null });
}

/** Stops a listener returned by listen(). */
export function unlisten(fn: UnlistenFn): void {
  fn();
}
