// Account sign-in: the dashboard's "/login" page, which sends the browser back to the client's
// loopback callback, and the API's "/public/oidc/exchange", which trades the code for a secret key
// when the PKCE verifier matches the challenge the login page saw.
//
// control({login}) sets how "/login" answers: {mode: 'ok' | 'error' | 'wrong_state' | 'no_code' | 'page',
//   error}; every mode but 'page' redirects to the callback at once, as a dashboard where the user is
//   signed in and has approved the client before; 'page' answers a page whose link "#continue" leads
//   to the callback, as a dashboard that waits for the user's click.
// control({exchange}) sets how the exchange answers: {mode: 'ok' | 'code' | 'raw', code, msg, data,
//   status, body}; 'code' answers {code, msg, data}, 'raw' answers the body text as it is.
// control({key}) sets the secret key handed out on success.
import crypto from 'node:crypto';
import { readBody, sendJson } from '../server.mjs';

export const name = 'account';

const DEFAULT_KEY = 'sk-dev-3f9c2a7e51b04d68a1c0e2f4b6d8a9c1';
let loginMode = { mode: 'ok' };
let exchangeMode = { mode: 'ok' };
let secretKey = DEFAULT_KEY;
const challenges = new Map(); // code -> { challenge, method }
const exchanges = [];

export function reset() {
  loginMode = { mode: 'ok' };
  exchangeMode = { mode: 'ok' };
  secretKey = DEFAULT_KEY;
  challenges.clear();
  exchanges.length = 0;
}

export function control(body) {
  if (body.login) loginMode = body.login;
  if (body.exchange) exchangeMode = body.exchange;
  if (typeof body.key === 'string') secretKey = body.key;
  if (body.exchanges) return { exchanges };
  return { ok: true };
}

function s256(verifier) {
  return crypto.createHash('sha256').update(verifier, 'utf8').digest('base64url');
}

function login(req, res) {
  const q = req.parsedUrl.searchParams;
  const callback = q.get('app_callback');
  let target;
  try {
    target = new URL(callback);
  } catch {
    res.writeHead(400, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end('app_callback is not a URL');
    return true;
  }
  if (target.protocol !== 'http:' || target.hostname !== '127.0.0.1') {
    res.writeHead(400, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end('app_callback must be a loopback address');
    return true;
  }
  const code = crypto.randomBytes(16).toString('hex');
  challenges.set(code, { challenge: q.get('code_challenge'), method: q.get('code_challenge_method') });
  const state = q.get('state') ?? '';
  switch (loginMode.mode) {
    case 'error':
      target.searchParams.set('state', state);
      target.searchParams.set('error', loginMode.error ?? 'failed');
      break;
    case 'wrong_state':
      target.searchParams.set('state', `${state}x`);
      target.searchParams.set('code', code);
      break;
    case 'no_code':
      target.searchParams.set('state', state);
      break;
    default:
      target.searchParams.set('code', code);
      target.searchParams.set('state', state);
  }
  if (loginMode.mode === 'page') {
    const href = target.href.replaceAll('&', '&amp;').replaceAll('"', '&quot;');
    const body = Buffer.from(
      `<!doctype html><meta charset="utf-8"><title>Murvex 控制台</title><a id="continue" href="${href}">授权登录</a>`,
    );
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Length': body.length });
    res.end(body);
    return true;
  }
  res.writeHead(302, { Location: target.href, 'Content-Length': 0 });
  res.end();
  return true;
}

async function exchange(req, res) {
  const raw = (await readBody(req)).toString('utf8');
  let body = {};
  try {
    body = JSON.parse(raw);
  } catch {
    body = {};
  }
  exchanges.push({ body: raw, contentType: req.headers['content-type'] ?? null, authorization: req.headers.authorization ?? null });
  const m = exchangeMode;
  if (m.mode === 'raw') {
    res.writeHead(m.status ?? 200, { 'Content-Type': m.contentType ?? 'text/html; charset=utf-8' });
    res.end(m.body ?? '');
    return true;
  }
  if (m.mode === 'code') {
    const reply = { code: m.code };
    if ('msg' in m) reply.msg = m.msg;
    if ('data' in m) reply.data = m.data;
    sendJson(res, m.status ?? 200, JSON.stringify(reply).replace(/"code":(\d+)/, m.codeText ?? '"code":$1'));
    return true;
  }
  const seen = challenges.get(body.code);
  if (!seen || typeof body.code_verifier !== 'string' || seen.method !== 'S256' || s256(body.code_verifier) !== seen.challenge) {
    sendJson(res, 200, { code: 20001, msg: 'invalid code or verifier', data: null });
    return true;
  }
  challenges.delete(body.code);
  sendJson(res, 200, { code: 10000, msg: 'ok', data: secretKey });
  return true;
}

export async function handle(req, res) {
  const path = req.parsedUrl.pathname;
  if (path === '/login' && req.method === 'GET') return login(req, res);
  if (path === '/public/oidc/exchange' && req.method === 'POST') return exchange(req, res);
  return false;
}
