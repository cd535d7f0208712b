// The development service's sign-in endpoints: the login page's redirect and the PKCE check of
// the exchange, which the host's sign-in tests rely on to prove that challenge and verifier match.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startServer } from './server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
let dir;
let service;
let ca;

function request(method, urlPath, body) {
  return new Promise((resolve, reject) => {
    const req = https.request(
      { host: '127.0.0.1', port: service.port, method, path: urlPath, ca, servername: 'api.murvex.localhost', agent: false,
        headers: body ? { 'Content-Type': 'application/json' } : {} },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') }));
      },
    );
    req.on('error', reject);
    req.end(body ? JSON.stringify(body) : undefined);
  });
}

before(async () => {
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'murvex-account-'));
  execFileSync(path.join(root, 'scripts/dev-ca.sh'), [dir]);
  ca = fs.readFileSync(path.join(dir, 'root.pem'));
  service = await startServer({ cert: path.join(dir, 'server.pem'), key: path.join(dir, 'server.key'), port: 0 });
});
after(() => {
  service.server.close();
  fs.rmSync(dir, { recursive: true, force: true });
});
beforeEach(() => request('POST', '/__reset'));

async function login(challenge, state = 'st') {
  const q = new URLSearchParams({ app_callback: 'http://127.0.0.1:5555/callback', state, code_challenge: challenge, code_challenge_method: 'S256' });
  const r = await request('GET', `/login?${q}`);
  assert.equal(r.status, 302);
  return new URL(r.headers.location);
}

test('the exchange hands out the key only for the verifier of the challenge', async () => {
  const verifier = crypto.randomBytes(32).toString('base64url');
  const challenge = crypto.createHash('sha256').update(verifier).digest('base64url');
  const back = await login(challenge);
  assert.equal(back.origin + back.pathname, 'http://127.0.0.1:5555/callback');
  assert.equal(back.searchParams.get('state'), 'st');
  const code = back.searchParams.get('code');

  const wrong = await request('POST', '/public/oidc/exchange', { code, code_verifier: `${verifier}x` });
  assert.notEqual(JSON.parse(wrong.body).code, 10000);
  const right = await request('POST', '/public/oidc/exchange', { code, code_verifier: verifier });
  const reply = JSON.parse(right.body);
  assert.equal(reply.code, 10000);
  assert.match(reply.data, /^sk-/);
  const again = await request('POST', '/public/oidc/exchange', { code, code_verifier: verifier });
  assert.notEqual(JSON.parse(again.body).code, 10000, 'a code is good for one exchange');
});

test('the login page can be told to answer an error, a wrong state or a page to click through', async () => {
  await request('POST', '/__control/account', { login: { mode: 'error', error: 'banned' } });
  const err = await login('c');
  assert.equal(err.searchParams.get('error'), 'banned');
  assert.equal(err.searchParams.get('code'), null);
  await request('POST', '/__control/account', { login: { mode: 'wrong_state' } });
  assert.notEqual((await login('c', 'st')).searchParams.get('state'), 'st');

  await request('POST', '/__control/account', { login: { mode: 'page' } });
  const q = new URLSearchParams({ app_callback: 'http://127.0.0.1:5555/callback', state: 's"t', code_challenge: 'c', code_challenge_method: 'S256' });
  const page = await request('GET', `/login?${q}`);
  assert.equal(page.status, 200);
  const href = /<a id="continue" href="([^"]*)">/.exec(page.body)[1].replaceAll('&quot;', '"').replaceAll('&amp;', '&');
  const back = new URL(href);
  assert.equal(back.origin + back.pathname, 'http://127.0.0.1:5555/callback');
  assert.equal(back.searchParams.get('state'), 's"t');
  assert.match(back.searchParams.get('code'), /^[0-9a-f]{32}$/);
});
