// The console loads its router and each screen's route module on first use. In a test, that first
// use transforms the modules on the spot, which on a fresh checkout of a loaded machine takes tens
// of seconds; a test that waits for a lazily loaded screen would count that time against its own
// wait. Suites that render the console call this in `beforeAll`, so every transform happens there,
// once per file, and later imports (even after `vi.resetModules()`) only evaluate the cached code.
import { beforeAll } from 'vitest';
import type { RouteObject } from 'react-router';

/** A limit for a hung import, not a speed target. */
const WARM_TIMEOUT_MS = 180_000;

/** Imports the console router and every route module it loads lazily. */
export async function warm_console_modules(): Promise<void> {
  const { console_routes } = await import('../root/console_router');
  const lazy_routes = (routes: RouteObject[]): Promise<unknown>[] =>
    routes.flatMap((r) => [...(typeof r.lazy === 'function' ? [r.lazy()] : []), ...lazy_routes(r.children ?? [])]);
  await Promise.all([import('../root/AppRoot'), ...lazy_routes(console_routes)]);
}

/** Registers the warm-up as the suite's first hook. */
export function warm_console_modules_before_all(): void {
  beforeAll(warm_console_modules, WARM_TIMEOUT_MS);
}
