// The account that the development service serves: the data of one scenario, changed in place by
// the API's routes. The scenario chosen at start (server.mjs --scenario) is the one that /__reset
// restores; POST /__control/api {"scenario": name} switches for one test.
import { build } from './scenarios/index.mjs';

let startScenario = 'default';
let data = build(startScenario);

/** Chooses the scenario that the service starts with and that a reset restores. */
export function set_start_scenario(name) {
  data = build(name);
  startScenario = name;
}

/** Loads a scenario's fresh data (the start scenario without a name). */
export function load(name = startScenario) {
  data = build(name);
}

/** The current account data. */
export function account() {
  return data;
}

/** A new id for a created record. */
export function next_id() {
  data.nextId += 1;
  return data.nextId;
}
