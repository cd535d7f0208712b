import { describe, expect, test } from 'vitest';
import { copied_log_text } from './log_copy';
import { clean_log_line, LINE_CAP, log_time_text, to_log_line, type LogLine, type LogRecord } from './log_line';
import { LOG_CAP, LogStream, type FrameScheduler } from './log_stream';

describe('clean_log_line', () => {
  test.each([
    [
      '\x1b[1;34m2025-03-04 10:11:12.345 [I] [client/service.go:301] [a1b2] login to server success\x1b[0m',
      '[a1b2] login to server success',
    ],
    ['2025-03-04T10:11:12 [W] [proxy/proxy.go:9] [ssh] start error: port already used', '[ssh] start error: port already used'],
    ['  2025-03-04 10:11:12   [E]   dial tcp: refused  ', 'dial tcp: refused'],
    ['[I] [a.go:1] [b/c.go:22] two tags', 'two tags'],
    ['text [x.go:7] in the middle [y.go:8]', 'text in the middle'],
    // Only a leading date-time and level tag go; a tag that is not a source position stays.
    ['login [I] 2025-03-04 10:11:12 [p101] ok [main.go]', 'login [I] 2025-03-04 10:11:12 [p101] ok [main.go]'],
    ['2025-03-04 10:11:12 [I] ', ''],
    ['\x1b[0m\x1b[31;1m', ''],
    ['frpc 退出，1s 后重连（第 1 次）…', 'frpc 退出，1s 后重连（第 1 次）…'],
    // A source position holds no bracket: in a run of "[" only the last one opens it.
    ['[[[x.go:7] after brackets', '[[after brackets'],
    ['[[[[[', '[[[[['],
  ])('%j', (input, cleaned) => {
    expect(clean_log_line(input)).toBe(cleaned);
  });

  test.each([
    ['a megabyte of "["', '['.repeat(1 << 20), '['.repeat(LINE_CAP) + '…'],
    ['a long line whose cut falls on a surrogate pair', `${'a'.repeat(LINE_CAP - 1)}😀 tail`, `${'a'.repeat(LINE_CAP - 1)}…`],
    ['a line at the cap', 'b'.repeat(LINE_CAP), 'b'.repeat(LINE_CAP)],
  ])('%s is capped before it is cleaned', (_, m, shown) => {
    expect(to_log_line(rec(m)).m).toBe(shown);
  });

  test('time of day, or nothing for a record without a time', () => {
    const at = new Date(2025, 2, 4, 9, 5, 7).getTime();
    expect(log_time_text(at)).toBe('09:05:07');
    expect(log_time_text(new Date(2025, 2, 4, 23, 59, 0).getTime())).toBe('23:59:00');
    for (const none of [0, -5, NaN]) expect(log_time_text(none)).toBe('');
  });
});

/** A stream whose frames run when the test says, and whose shown lines the test reads. */
function open_stream() {
  let shown: LogLine[] = [];
  const frames = new Map<number, () => void>();
  let next = 1;
  let updates = 0;
  const scheduler: FrameScheduler = {
    request: (fn) => {
      frames.set(next, fn);
      return next++;
    },
    cancel: (h) => frames.delete(h),
  };
  const stream = new LogStream((fn) => {
    updates += 1;
    shown = fn(shown);
  }, scheduler);
  return {
    stream,
    messages: () => shown.map((l) => l.m),
    shown: () => shown,
    updates: () => updates,
    pendingFrames: () => frames.size,
    frame() {
      const all = [...frames.values()];
      frames.clear();
      all.forEach((fn) => fn());
    },
  };
}

const rec = (m: string, t = 1_700_000_000_000, lv = 'INFO'): LogRecord => ({ t, lv, m });

describe('log stream', () => {
  test('events before the tail are merged after it by time and message; a repeated line stays', () => {
    const s = open_stream();
    s.stream.event(rec('in both', 2));
    s.stream.event(rec('only early', 3));
    s.stream.event(rec('same text, later time', 9));
    s.stream.event(rec('twice', 4));
    s.stream.event(rec('twice', 4));
    expect(s.messages()).toEqual([]);
    s.stream.tail([rec('old', 1), rec('in both', 2), rec('same text, later time', 5), rec('twice', 4)]);
    expect(s.messages()).toEqual(['old', 'in both', 'same text, later time', 'twice', 'only early', 'same text, later time', 'twice']);
  });

  test('after the tail, events wait for the next frame and arrive in one update', () => {
    const s = open_stream();
    s.stream.tail([rec('a')]);
    const before = s.updates();
    s.stream.event(rec('b'));
    s.stream.event(rec('c'));
    expect(s.messages()).toEqual(['a']);
    expect(s.pendingFrames()).toBe(1);
    s.frame();
    expect(s.messages()).toEqual(['a', 'b', 'c']);
    expect(s.updates()).toBe(before + 1);
    expect(s.shown().map((l) => l.id)).toEqual([...s.shown().map((l) => l.id)].sort((x, y) => x - y));
  });

  test('a burst of 2,000 events in one frame leaves the last 500; a long tail is cut to 500', () => {
    const s = open_stream();
    s.stream.tail(Array.from({ length: 700 }, (_, i) => rec(`tail ${i}`)));
    expect(s.shown()).toHaveLength(LOG_CAP);
    expect(s.messages()[0]).toBe('tail 200');
    for (let i = 0; i < 2000; i++) s.stream.event(rec(`burst ${i}`));
    s.frame();
    expect(s.shown()).toHaveLength(500);
    expect(s.messages()[0]).toBe('burst 1500');
    expect(s.messages().at(-1)).toBe('burst 1999');
  });

  test('the events before the tail are kept up to 500, the newest', () => {
    const s = open_stream();
    for (let i = 0; i < 600; i++) s.stream.event(rec(`e${i}`));
    // The tail already holds the last 100 of them: of the early events, 100 to 499 remain to add.
    s.stream.tail(Array.from({ length: 100 }, (_, i) => rec(`e${500 + i}`)));
    expect(s.shown()).toHaveLength(LOG_CAP);
    expect([s.messages()[0], s.messages()[100], s.messages().at(-1)]).toEqual(['e500', 'e100', 'e499']);
  });

  test('a failed tail shows the early events alone', () => {
    const s = open_stream();
    s.stream.event(rec('early'));
    s.stream.tail_failed();
    expect(s.messages()).toEqual(['early']);
  });

  test('clearing empties shown and queued lines; the next event is then the only line', () => {
    const s = open_stream();
    s.stream.tail([rec('a'), rec('b')]);
    s.stream.event(rec('queued'));
    s.stream.clear();
    expect(s.messages()).toEqual([]);
    s.frame();
    expect(s.messages()).toEqual([]);
    s.stream.event(rec('new'));
    s.frame();
    expect(s.messages()).toEqual(['new']);
  });

  test('a tail that answers after a clear was read before it and is dropped', () => {
    const s = open_stream();
    s.stream.event(rec('early'));
    s.stream.clear();
    s.stream.tail([rec('deleted line')]);
    s.stream.event(rec('after'));
    s.frame();
    expect(s.messages()).toEqual(['after']);
  });

  test('closing cancels the scheduled flush and drops whatever comes later', () => {
    const s = open_stream();
    s.stream.tail([]);
    s.stream.event(rec('x'));
    s.stream.close();
    expect(s.pendingFrames()).toBe(0);
    s.stream.event(rec('y'));
    s.stream.tail([rec('z')]);
    expect(s.messages()).toEqual([]);
  });
});

test('copied rows: time, level and message, trimmed, empty parts left out', () => {
  expect(
    copied_log_text([
      { t: '10:00:01', lv: 'INFO', m: ' login to server success ' },
      { t: '', lv: 'WARN', m: '' },
      { t: '10:00:02', lv: 'ERR', m: 'a\tb' },
    ]),
  ).toBe('10:00:01 INFO login to server success\nWARN\n10:00:02 ERR a\tb');
});
