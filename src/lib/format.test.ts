import { afterEach, describe, expect, test } from 'vitest';
import {
  days_left, ensure_two_points, format_bytes, format_date, format_date_time, format_gb, format_uptime,
  format_address, greeting_for_hour, split_bytes, to_amount, traffic_budget, week_traffic,
} from './format';

const originalTz = process.env.TZ;
afterEach(() => {
  process.env.TZ = originalTz;
});

describe('formatting helpers', () => {
  test.each([
    [to_amount('12.5'), 12.5], [to_amount(-3), 0], [to_amount('x'), 0], [to_amount(Infinity), 0], [to_amount(null), 0],
    [format_bytes(1536), '1.5 KB'], [format_bytes(0), '0 B'], [format_bytes(123456789), '118 MB'], [format_bytes(1023), '1023 B'],
    [format_bytes(1024 ** 6 * 2), '2048 PB'], [split_bytes(1536, 2), { num: '1.50', unit: 'KB' }],
    [format_gb(1024 ** 3 * 1.5), '1.50 GB'],
    [ensure_two_points([1, 2, 3]), [1, 2, 3]], [ensure_two_points([4]), [4, 4]], [ensure_two_points([]), [0, 0]],
    [days_left(0, 5), 0], [days_left(1000, 1001), 0], [days_left(1000, 999), 1], [days_left(86_400_000 * 2, 0), 2],
    [format_uptime(90_061_000), '1天 01:01'], [format_uptime(59_000), '00:00'], [format_uptime(0), '—'], [format_uptime(NaN), '—'],
    [format_uptime(3_723_000), '01:02'],
    [format_date(0), ''], [format_date_time(undefined), ''],
    [format_address('203.0.113.10', 7000), '203.0.113.10:7000'], [format_address('203.0.113.10', undefined), '—'],
    [format_address('', 22), '—'], [format_address('h', 0), 'h:0'],
  ])('%j = %j', (actual, expected) => {
    expect(actual).toEqual(expected);
  });

  test('local dates and greetings', () => {
    process.env.TZ = 'Asia/Shanghai';
    const t = Date.UTC(2026, 0, 2, 23, 5); // 07:05 on 3 Jan in Shanghai
    expect(format_date(t)).toBe('2026-01-03');
    expect(format_date_time(t)).toBe('2026-01-03 07:05');
    const at = (h: number) => new Date(2026, 0, 3, h, 0).getTime();
    expect([5, 6, 10, 11, 12, 13, 17, 18, 23].map((h) => greeting_for_hour(at(h)))).toEqual([
      '凌晨好', '上午好', '上午好', '中午好', '中午好', '下午好', '下午好', '晚上好', '晚上好',
    ]);
  });
});

describe('week_traffic', () => {
  test.each(['Asia/Shanghai', 'America/New_York'])('buckets by local day in %s', (tz) => {
    process.env.TZ = tz;
    const now = new Date(2026, 5, 10, 15, 30).getTime();
    const day = (d: number, h = 12) => new Date(2026, 5, d, h).getTime();
    const w = week_traffic(
      [
        { date: day(10, 0), traffic: 5 },
        { date: day(10, 23), traffic: '5' },
        { date: day(4), traffic: 1 },
        { date: day(3), traffic: 100 },
        { date: day(11), traffic: 100 },
        { date: '2026-06-07T08:00:00', traffic: 7 },
        { date: day(8), traffic: -4 },
      ],
      now,
    );
    expect(w.series).toEqual([1, 0, 0, 7, 0, 0, 10]);
    expect(w.today).toBe(10);
    expect(w.week).toBe(18);
  });

  test('date texts without a zone are local days, also west of UTC; digit texts are milliseconds', () => {
    process.env.TZ = 'America/Los_Angeles';
    const now = new Date(2026, 5, 10, 9, 0).getTime();
    const w = week_traffic(
      [
        { date: '2026-06-10', traffic: 3 },
        { date: '2026-06-04', traffic: 2 },
        { date: '2026-06-03', traffic: 50 },
        { date: '2026-06-09 23:59:59', traffic: 4 },
        { date: String(new Date(2026, 5, 8, 12).getTime()), traffic: 6 },
        { date: 'not a date', traffic: 9 },
      ],
      now,
    );
    expect(w.series).toEqual([2, 0, 0, 0, 6, 4, 3]);
  });

  test('a week that crosses the daylight-saving change', () => {
    process.env.TZ = 'America/New_York'; // clocks go forward on 8 March 2026
    const now = new Date(2026, 2, 11, 0, 30).getTime();
    const points = [5, 6, 7, 8, 9, 10, 11].map((d, i) => ({ date: new Date(2026, 2, d, 0, 0).getTime(), traffic: i + 1 }));
    expect(week_traffic(points, now).series).toEqual([1, 2, 3, 4, 5, 6, 7]);
    expect(week_traffic(null, now)).toEqual({ series: [0, 0, 0, 0, 0, 0, 0], today: 0, week: 0 });
  });
});

describe('traffic_budget', () => {
  const G = 1024 ** 3;
  test.each([
    [null, { used: 0, total: 0, remain: 0, pct: 0, level: 'ok' }],
    [{ used_traffic: 5, plan_traffic: 0, addon_traffic: 0 }, { used: 5, total: 0, remain: 0, pct: 0, level: 'ok' }],
    [{ used_traffic: 80.1 * G, plan_traffic: 100 * G }, { level: 'warning' }],
    [{ used_traffic: 95.1 * G, plan_traffic: 90 * G, addon_traffic: 10 * G }, { level: 'error' }],
    [{ used_traffic: 80 * G, plan_traffic: 100 * G }, { level: 'ok', remain: 20 * G }],
    [{ used_traffic: 200, plan_traffic: 100 }, { pct: 0, remain: 0, level: 'error' }],
  ])('%j', (plan, expected) => {
    expect(traffic_budget(plan)).toMatchObject(expected);
  });
});
