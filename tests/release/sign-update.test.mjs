// scripts/sign-update: the description it writes verifies with minisign against the key pair's
// public half, and it refuses what the updater would refuse anyway.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const TOOL = path.join(ROOT, 'scripts/sign-update');
let dir;

before(() => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'murvex-sign-'));
  execFileSync('minisign', ['-G', '-W', '-p', `${dir}/k.pub`, '-s', `${dir}/k.key`], { stdio: 'ignore' });
  fs.writeFileSync(`${dir}/murvex-2.1.0-linux-x86_64.tar.gz`, Buffer.alloc(4096, 7));
});
after(() => fs.rmSync(dir, { recursive: true, force: true }));

for (const legacy of [false, true]) {
  test(`writes a description whose signature verifies (${legacy ? 'Ed' : 'ED'})`, () => {
    const archive = `${dir}/murvex-2.1.0-linux-x86_64.tar.gz`;
    const out = `${dir}/latest-${legacy}.json`;
    const args = ['--key', `${dir}/k.key`, '--archive', archive, '--version', '2.1.0', '--url', 'https://u.example/a.tar.gz',
      '--notes', '## 2.1.0\n- 修复', '--pub-date', '2026-12-01T00:00:00Z', '--out', out];
    if (legacy) args.push('--legacy');
    execFileSync(TOOL, args, { stdio: 'ignore' });
    const d = JSON.parse(fs.readFileSync(out, 'utf8'));
    assert.equal(d.version, '2.1.0');
    assert.equal(d.notes, '## 2.1.0\n- 修复');
    assert.equal(d.pub_date, '2026-12-01T00:00:00Z');
    assert.deepEqual(Object.keys(d.platforms), ['linux-x86_64']);
    assert.equal(d.platforms['linux-x86_64'].url, 'https://u.example/a.tar.gz');
    const sig = Buffer.from(d.platforms['linux-x86_64'].signature, 'base64').toString();
    assert.equal(Buffer.from(sig.split('\n')[1], 'base64').subarray(0, 2).toString(), legacy ? 'Ed' : 'ED');
    fs.writeFileSync(`${dir}/check.minisig`, sig);
    const verified = spawnSync('minisign', ['-V', '-p', `${dir}/k.pub`, '-m', archive, '-x', `${dir}/check.minisig`]);
    assert.equal(verified.status, 0, String(verified.stderr));
  });
}

test('refuses a plain http address, a version that is not semantic and a missing archive', () => {
  const base = ['--key', `${dir}/k.key`, '--archive', `${dir}/murvex-2.1.0-linux-x86_64.tar.gz`];
  for (const [extra, why] of [
    [['--version', '2.1.0', '--url', 'http://u.example/a.tar.gz'], /https/],
    [['--version', 'latest', '--url', 'https://u.example/a.tar.gz'], /semantic/],
  ]) {
    const r = spawnSync(TOOL, [...base, ...extra], { encoding: 'utf8' });
    assert.equal(r.status, 2);
    assert.match(r.stderr, why);
  }
  const missing = spawnSync(TOOL, ['--key', `${dir}/k.key`, '--archive', `${dir}/nope.tar.gz`, '--version', '2.1.0',
    '--url', 'https://u.example/a'], { encoding: 'utf8' });
  assert.equal(missing.status, 2);
});
