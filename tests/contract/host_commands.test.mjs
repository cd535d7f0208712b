// One contract between the page and the host: every command the page names is one the host serves
// (a command of the dispatcher, or a shell command that the capability table allows and the bridge
// or a plug-in answers), and only the host bridge's modules under src/lib/host call the host.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { test } from 'node:test';

const root = new URL('../..', import.meta.url).pathname;
const read = (path) => readFileSync(join(root, path), 'utf8');
const all = (text, pattern) => [...text.matchAll(pattern)].map((m) => m[1]);

function dispatcher_commands() {
  return all(read('host/src/app/dispatcher.cpp'), /^\s*\{"([a-z_]+)", \{Runs::/gm);
}

function allowed_shell_commands() {
  const config = read('host/src/config/app_config.cpp');
  return new Set(all(config, /"(plugin:[a-z-]+\|[a-z_]+)"/g));
}

// The shell commands the bridge answers itself, and those the updater plug-in registers.
function answered_shell_commands() {
  const answered = all(read('host/src/shell/ipc.cpp'), /name == "(plugin:[a-z-]+\|[a-z_]+)"/g);
  const updater = read('host/src/shell/updater/updater.cpp');
  for (const registered of all(updater, /add_plugin\(\s*\{"(plugin:[a-z-]+\|[a-z_]*)"/g)) {
    if (!registered.endsWith('|')) answered.push(registered);
    else answered.push(...all(updater, /cmd == "([a-z_]+)"/g).map((cmd) => registered + cmd));
  }
  return answered;
}

function served_commands() {
  const allowed = allowed_shell_commands();
  return new Set([...dispatcher_commands(), ...answered_shell_commands().filter((name) => allowed.has(name))]);
}

function page_sources(dir = 'src') {
  return readdirSync(join(root, dir), { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return path === join('src', 'test') ? [] : page_sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

// The names the page passes to the host: the first argument of call(…) and invoke(…).
function page_commands() {
  return [...new Set(page_sources().flatMap((path) => all(read(path), /\b(?:call|invoke)\s*(?:<[^'()]*>)?\(\s*'([^']+)'/g)))];
}

const unknown = (names, served) => names.filter((name) => !served.has(name));

test('the extraction reads both sides', () => {
  assert.equal(dispatcher_commands().length, 39);
  const served = served_commands();
  for (const name of ['api_request', 'plugin:event|listen', 'plugin:updater|download_and_install', 'plugin:resources|close'])
    assert.ok(served.has(name), name);
  assert.ok(page_commands().includes('api_request'));
  assert.deepEqual(unknown(['frpc_start', 'frpc_strat', 'plugin:menu|new'], served), ['frpc_strat', 'plugin:menu|new']);
});

test('every command the page names is served by the host', () => {
  assert.deepEqual(unknown(page_commands(), served_commands()), []);
});

test('only the host bridge calls the host directly', () => {
  const direct = page_sources()
    .filter((path) => !path.startsWith(join('src', 'lib', 'host')))
    .filter((path) => /\binvoke\s*(?:<[^'()]*>)?\(/.test(read(path)));
  assert.deepEqual(direct.map((path) => relative('.', path)), []);
});
