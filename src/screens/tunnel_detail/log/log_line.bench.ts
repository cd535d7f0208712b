// Figures for `make bench` (scripts/bench.d/page-log.sh): cleaning log lines of the size the host
// passes on (up to 1 MiB). The goal for a 1 MiB line of "[" is under 10 ms.
import { bench, describe } from 'vitest';
import { clean_log_line, to_log_line } from './log_line';

const MIB_OF_BRACKETS = '['.repeat(1 << 20);
const MIB_OF_TAGS = '[a.go:1] '.repeat((1 << 20) / 9);

describe('log line cleaning', () => {
  bench('clean_log_line, 1 MiB of "[" (uncapped)', () => {
    clean_log_line(MIB_OF_BRACKETS);
  });
  bench('clean_log_line, 1 MiB of source-position tags (uncapped)', () => {
    clean_log_line(MIB_OF_TAGS);
  });
  bench('to_log_line, 1 MiB of "[" (capped, then cleaned)', () => {
    to_log_line({ t: 1, lv: 'INFO', m: MIB_OF_BRACKETS });
  });
  bench('a tail of 500 lines of 1 MiB of "[", as at each visit', () => {
    for (let i = 0; i < 500; i++) to_log_line({ t: i, lv: 'INFO', m: MIB_OF_BRACKETS });
  });
});
