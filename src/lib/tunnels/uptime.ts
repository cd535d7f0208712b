// How long a tunnel has been running on this machine: one clock text for every screen that shows
// it, from the host's start time of the tunnel, and a "now" that moves on every second while
// such a clock is on screen in a focused window.
import { useEffect, useState } from 'react';
import { duration_parts } from '../format';
import { is_still, on_still_change } from '../stillness';

/** "HH:MM:SS", or "<days>天 HH:MM" from one day on; "00:00:00" for values not above 0. */
export function format_clock_duration(ms: number): string {
  if (!Number.isFinite(ms) || ms <= 0) return '00:00:00';
  const { days, hh, mm, ss } = duration_parts(ms);
  return days > 0 ? `${days}天 ${hh}:${mm}` : `${hh}:${mm}:${ss}`;
}

/** The clock of a tunnel started here at `startedAt` (ms), or `none` without a start time. */
export function uptime_clock(startedAt: number | null | undefined, now: number, none = '00:00:00'): string {
  return typeof startedAt === 'number' && Number.isFinite(startedAt) ? format_clock_duration(now - startedAt) : none;
}

export const CLOCK_TICK_MS = 1000;

/**
 * The current time while `ticking`: refreshed every second while the window is shown and focused,
 * and at once when it is again; the clock of a hidden, minimised or unfocused window stands still.
 */
export function useNow(ticking: boolean): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!ticking) return;
    let timer: ReturnType<typeof setInterval> | undefined;
    const tick = () => setNow(Date.now());
    const follow = () => {
      clearInterval(timer);
      timer = undefined;
      if (is_still()) return;
      tick();
      timer = setInterval(tick, CLOCK_TICK_MS);
    };
    follow();
    const stop_following = on_still_change(follow);
    return () => {
      clearInterval(timer);
      stop_following();
    };
  }, [ticking]);
  return now;
}
