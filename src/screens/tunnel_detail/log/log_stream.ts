// The live lines of one tunnel's log: the tail of its log file first, then the host's events,
// batched into one update per display frame. The shown list, the queue and the events that
// arrive before the tail each hold at most LOG_CAP lines.
import { raw_message, to_log_line, type LogLine, type LogRecord } from './log_line';

export const LOG_CAP = 500;

const last = <T>(list: T[]) => (list.length > LOG_CAP ? list.slice(-LOG_CAP) : list);

const key_of = (r: LogRecord) => `${r.t}\u0000${raw_message(r)}`;

/**
 * The tail's lines followed by the events that arrived before it, leaving out an event only where
 * a tail record has the same time and message (each tail record accounts for one event, so a line
 * the client really printed twice stays twice).
 */
export function merge_tail(tail: LogRecord[], early: { line: LogLine; record: LogRecord }[]): LogLine[] {
  const in_tail = new Map<string, number>();
  for (const r of tail) in_tail.set(key_of(r), (in_tail.get(key_of(r)) ?? 0) + 1);
  const extra = early.filter(({ record }) => {
    const n = in_tail.get(key_of(record)) ?? 0;
    if (n > 0) in_tail.set(key_of(record), n - 1);
    return n === 0;
  });
  return last([...tail.map(to_log_line), ...extra.map((e) => e.line)]);
}

export interface FrameScheduler {
  request(fn: () => void): number;
  cancel(handle: number): void;
}

const animation_frames: FrameScheduler = {
  request: (fn) => requestAnimationFrame(fn),
  cancel: (handle) => cancelAnimationFrame(handle),
};

type Update = (next: (shown: LogLine[]) => LogLine[]) => void;

/** One opening of the stream for one tunnel; `show` receives every change of the shown lines. */
export class LogStream {
  private loaded = false;
  private early: { line: LogLine; record: LogRecord }[] = [];
  private pending: LogLine[] = [];
  private frame: number | null = null;
  private closed = false;

  constructor(
    private readonly show: Update,
    private readonly frames: FrameScheduler = animation_frames,
  ) {}

  /** A "frpc://log" record of this tunnel. */
  event(record: LogRecord): void {
    if (this.closed) return;
    const line = to_log_line(record);
    if (!this.loaded) {
      // Kept with its message capped, as the tail's records are compared.
      this.early.push({ line, record: { ...record, m: raw_message(record) } });
      if (this.early.length > LOG_CAP) this.early.splice(0, this.early.length - LOG_CAP);
      return;
    }
    this.pending.push(line);
    if (this.pending.length > LOG_CAP) this.pending.splice(0, this.pending.length - LOG_CAP);
    this.frame ??= this.frames.request(() => this.flush());
  }

  /** The tail's answer: it replaces the shown lines, with the early events merged in. */
  tail(records: LogRecord[]): void {
    if (this.closed || this.loaded) return;
    this.loaded = true;
    const lines = merge_tail(Array.isArray(records) ? records : [], this.early);
    this.early = [];
    this.show(() => lines);
  }

  /** The tail could not be read: the early events are all there is. */
  tail_failed(): void {
    if (this.closed || this.loaded) return;
    this.loaded = true;
    const lines = last(this.early.map((e) => e.line));
    this.early = [];
    this.show(() => lines);
  }

  /**
   * The tunnel's log was cleared: nothing shown or queued stays. A tail still on its way was read
   * before the clearing, so its answer is dropped; the events that follow are the new log.
   */
  clear(): void {
    if (this.closed) return;
    this.loaded = true;
    this.early = [];
    this.pending = [];
    this.show(() => []);
  }

  close(): void {
    this.closed = true;
    if (this.frame !== null) this.frames.cancel(this.frame);
    this.frame = null;
    this.pending = [];
  }

  private flush(): void {
    this.frame = null;
    if (this.closed || this.pending.length === 0) return;
    const batch = this.pending;
    this.pending = [];
    this.show((shown) => last([...shown, ...batch]));
  }
}
