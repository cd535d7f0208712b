// The accounts the development service can serve, by scenario name. Each build gives fresh data
// (the routes change it in place) with its times taken from `now`.
import * as base from './default.mjs';
import * as long from './long.mjs';
import * as many from './many.mjs';
import * as fresh from './new.mjs';

const SCENARIOS = { new: fresh, default: base, many, long };

export const SCENARIO_NAMES = Object.keys(SCENARIOS);

export function build(name, now = Date.now()) {
  if (!Object.hasOwn(SCENARIOS, name)) throw new Error(`unknown scenario "${name}" (one of: ${SCENARIO_NAMES.join(', ')})`);
  return { ...SCENARIOS[name].build(now), nextId: 100000 };
}
