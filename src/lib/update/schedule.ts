// When the console checks for an application update.

export const FIRST_CHECK_DELAY_MS = 3_000;
export const CHECK_TICK_MS = 600_000;
const CHECK_INTERVAL_MS = 86_400_000;
const CHECK_JITTER_MS = 7_200_000;
const CHECK_RETRY_MS = 1_800_000;

export function next_due_after_success(now: number, r: number = Math.random()): number {
  return now + CHECK_INTERVAL_MS - r * CHECK_JITTER_MS;
}

export function next_due_after_failure(now: number): number {
  return now + CHECK_RETRY_MS;
}

export function percent(downloaded: number, total: number | undefined): number {
  if (!total) return 0;
  return Math.min(100, Math.floor((downloaded * 100) / total));
}
