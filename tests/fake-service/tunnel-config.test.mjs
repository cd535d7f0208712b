// The fake service's tunnel configuration route.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from './server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
let srv;
let base;
let ca;
let dir;

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'murvex-tc-'));
  execFileSync(path.join(root, 'scripts/dev-ca.sh'), [dir]);
  ca = fs.readFileSync(path.join(dir, 'root.pem'));
  srv = await startServer({ cert: path.join(dir, 'server.pem'), key: path.join(dir, 'server.key'), port: 0 });
  base = `https://127.0.0.1:${srv.port}`;
});
after(() => {
  srv.server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

async function get(pathAndQuery, headers = {}) {
  const https = await import('node:https');
  return new Promise((resolve, reject) => {
    https
      .get(`${base}${pathAndQuery}`, { ca, headers }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
      })
      .on('error', reject);
  });
}
async function control(body) {
  const https = await import('node:https');
  return new Promise((resolve, reject) => {
    const req = https.request(`${base}/__control/tunnel-config`, { method: 'POST', ca }, (res) => {
      res.resume();
      res.on('end', resolve);
    });
    req.on('error', reject);
    req.end(JSON.stringify(body));
  });
}

test('stored, default and refused configurations', async () => {
  await control({ configs: { t1: '#! out hi\n' }, key: 'sk-1' });
  assert.deepEqual(await get('/user/tunnel/config?tunnel_id=t1', { authorization: 'sk-1' }), { status: 200, body: '#! out hi\n' });
  const def = await get('/user/tunnel/config?tunnel_id=other', { authorization: 'sk-1' });
  assert.match(def.body, /name = "other-web"/);
  assert.equal(JSON.parse((await get('/user/tunnel/config?tunnel_id=t1')).body).code, 30001);
  assert.equal(JSON.parse((await get('/user/tunnel/config?tunnel_id=t1', { authorization: 'x' })).body).code, 30005);
  await control({ answer: { status: 403, body: 'no' } });
  assert.deepEqual(await get('/user/tunnel/config?tunnel_id=t1', { authorization: 'sk-1' }), { status: 403, body: 'no' });
  await control({ answer: null });
  assert.equal((await get('/user/tunnel/config?tunnel_id=t1', { authorization: 'sk-1' })).status, 200);
});
