// A stand-in for the bridge the shell injects, for unit tests.
import { forget_shown_data } from '../lib/shown_data';

type Handler = (args: any) => unknown;

export interface FakeIpc {
  calls: { cmd: string; args: any }[];
  handlers: Record<string, Handler>;
  emit(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
  /** Holds every listener registration until the returned function is called. */
  holdListens(): () => void;
}

export function install_fake_ipc(label = 'console', handlers: Record<string, Handler> = {}): FakeIpc {
  const listeners = new Map<number, { event: string; fn: (e: any) => void }>();
  let next = 1;
  let held: Promise<void> | null = null;
  const fake: FakeIpc = {
    calls: [],
    handlers,
    emit(event, payload = null) {
      for (const [id, l] of [...listeners]) if (l.event === event) l.fn({ event, id, payload });
    },
    listenerCount: (event) => [...listeners.values()].filter((l) => l.event === event).length,
    holdListens() {
      let release!: () => void;
      held = new Promise((r) => (release = r));
      return () => {
        held = null;
        release();
      };
    },
  };
  const invoke = async (cmd: string, args?: any) => {
    fake.calls.push({ cmd, args });
    const h = fake.handlers[cmd];
    return h ? h(args) : null;
  };
  (window as any).__MURVEX_IPC__ = {
    label,
    invoke,
    channel: (fn: (p: unknown) => void) => ({ id: 1, toJSON: () => '__CHANNEL__:1', close() {}, fn }),
    async listen(event: string, fn: (e: any) => void) {
      if (held) await held;
      const id = next++;
      listeners.set(id, { event, fn });
      return async () => {
        listeners.delete(id);
      };
    },
  };
  return fake;
}

/** Ends the page's session with its bridge: the next test's screens have shown nothing yet. */
export function remove_fake_ipc(): void {
  delete (window as any).__MURVEX_IPC__;
  forget_shown_data();
}
