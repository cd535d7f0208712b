// The .deb of the release build: packaged from build/release by scripts/package.sh, installed with
// dpkg, started under the test desktop from /opt/murvex, then removed again. Needs root and a
// machine where the package is not installed already; otherwise the test is skipped.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { ROOT, isolatedHome, waitFor, x11Windows } from '../app/harness.mjs';

const PACKAGE = 'murvex-client-v2';
const installed = () => spawnSync('dpkg-query', ['-W', '-f=${Status}', PACKAGE], { encoding: 'utf8' }).stdout.includes('ok installed');

function skipReason() {
  if (process.getuid() !== 0) return 'dpkg -i needs root';
  if (!fs.existsSync(path.join(ROOT, 'build/release/CMakeCache.txt'))) return 'no release build (make host-release)';
  if (installed()) return `${PACKAGE} is already installed on this machine`;
  return false;
}

// Runs of this test in several checkouts take turns with the machine's package database.
async function lockPackages() {
  const holder = spawn('flock', ['/tmp/murvex-deb.lock', 'sh', '-c', 'echo locked; exec cat'], { stdio: ['pipe', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    holder.stdout.once('data', resolve);
    holder.once('exit', () => reject(new Error('flock ended')));
  });
  return holder;
}

test('the .deb installs under /opt/murvex and the installed program starts', { skip: skipReason(), timeout: 180000 }, async (t) => {
  const lock = await lockPackages();
  t.after(() => lock.stdin.end());
  if (installed()) return t.skip(`${PACKAGE} was installed meanwhile`);
  const listing = execFileSync(path.join(ROOT, 'scripts/package.sh'), { encoding: 'utf8' });
  const deb = listing.split('\n').find((l) => l.endsWith('.deb'));
  const tarball = listing.split('\n').find((l) => l.endsWith('.tar.gz'));
  assert.ok(deb && fs.existsSync(deb), listing);
  const depends = execFileSync('dpkg-deb', ['-f', deb, 'Depends'], { encoding: 'utf8' });
  assert.match(depends, /(^|, )fonts-noto-cjk \| fonts-wqy-microhei(,|$)/m, 'a CJK font');
  for (const library of ['libcurl4', 'libssl3', 'libarchive13', 'libayatana-appindicator3-1'])
    assert.match(depends, new RegExp(`(^|, )${library}(,|$)`, 'm'), `${library}, which the program loads at run time`);
  const top = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8' }).split('\n').filter(Boolean);
  assert.ok(top.every((n) => n.startsWith('murvex-2.0.5-linux-x86_64/')), 'one application directory');
  for (const f of ['murvex', 'murvex.desktop', 'icons/32x32.png', 'icons/128x128.png', 'icons/128x128@2x.png'])
    assert.ok(top.includes(`murvex-2.0.5-linux-x86_64/${f}`), f);

  const h = isolatedHome('deb');
  let app;
  try {
    execFileSync('dpkg', ['-i', deb], { stdio: 'ignore' });
    for (const f of [
      '/opt/murvex/murvex',
      '/opt/murvex/icons/32x32.png',
      '/usr/share/applications/murvex.desktop',
      '/usr/share/icons/hicolor/32x32/apps/murvex.png',
      '/usr/share/icons/hicolor/128x128/apps/murvex.png',
      '/usr/share/icons/hicolor/256x256/apps/murvex.png',
    ])
      assert.ok(fs.existsSync(f), f);
    const entry = fs.readFileSync('/usr/share/applications/murvex.desktop', 'utf8');
    assert.match(entry, /^Exec=\/opt\/murvex\/murvex$/m);
    assert.match(entry, /^Icon=murvex$/m);

    app = h.track(spawn('/opt/murvex/murvex', [], { env: h.env, stdio: 'ignore' }));
    await waitFor(() => x11Windows(app.pid).some((w) => w.mapped), 60000, 'a window of the installed program');
    assert.equal(app.exitCode, null, 'still running');
  } finally {
    await h.cleanup();
    if (installed()) execFileSync('dpkg', ['--purge', PACKAGE], { stdio: 'ignore' });
  }
  assert.ok(!fs.existsSync('/opt/murvex/murvex'), 'removed again');
});
