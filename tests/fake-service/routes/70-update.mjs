// The update server: "/update/latest.json" (the update description) and "/update/download/<file>"
// (the archive it names). With nothing configured it answers 204 (no update).
//
// POST /__control/update {mode, archive, signature, notes?, currentVersion?, version?}
//   mode: "none" | "newer" | "equal" | "older"  the description offers a version above, equal to or
//                                               below currentVersion (default "2.0.5")
//         "tampered"         a newer version whose archive is served with one byte flipped
//         "wrong-signature"  a newer version signed by a key made here, not the one given
//         "broken"           a description that is not JSON
//         "stall"            a newer version whose archive stops halfway and never ends
//         "short"            a newer version whose archive stops halfway and the connection closes
//         "server-error"     a newer version whose archive address answers 500 with an HTML page
//         "redirect-https"   a newer version whose archive address redirects to its https address
//         "redirect-http"    the same, redirecting to plain http
//   archive: path of the .tar.gz to serve; signature: the minisign signature file as base64
//   (as scripts/sign-update writes it); version overrides the version the mode picks.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export const name = 'update';

function sendJson(res, status, value) {
  const body = Buffer.from(typeof value === 'string' ? value : JSON.stringify(value));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
}

let state;
const stalled = new Set();
export function reset() {
  for (const res of stalled) res.destroy();
  stalled.clear();
  state = { mode: 'none', archive: null, signature: null, notes: '', currentVersion: '2.0.5', version: null };
}
reset();

export function control(body) {
  state = { ...state, ...body };
  return { ok: true, state: { ...state } };
}

function offeredVersion() {
  if (state.version) return state.version;
  const [major, minor, patch] = state.currentVersion.split(/[.+-]/).map(Number);
  if (state.mode === 'equal') return state.currentVersion;
  if (state.mode === 'older') return patch > 0 ? `${major}.${minor}.${patch - 1}` : '0.0.1';
  return `${major}.${minor}.${patch + 1}`;
}

// A well-formed signature by a key that nobody trusts.
function foreignSignature(data) {
  const { privateKey } = crypto.generateKeyPairSync('ed25519');
  const keyId = crypto.randomBytes(8);
  const digest = crypto.createHash('blake2b512').update(data).digest();
  const sig = crypto.sign(null, digest, privateKey);
  const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${path.basename(state.archive)}\thashed`;
  const global = crypto.sign(null, Buffer.concat([sig, Buffer.from(trusted)]), privateKey);
  const text =
    `untrusted comment: signature from an unknown key\n` +
    `${Buffer.concat([Buffer.from('ED'), keyId, sig]).toString('base64')}\n` +
    `trusted comment: ${trusted}\n${global.toString('base64')}\n`;
  return Buffer.from(text).toString('base64');
}

function archiveBytes() {
  const data = fs.readFileSync(state.archive);
  if (state.mode === 'tampered') data[Math.floor(data.length / 2)] ^= 0x01;
  return data;
}

export function handle(req, res) {
  const p = req.parsedUrl.pathname;
  if (p === '/update/latest.json') {
    if (state.mode === 'none' || !state.archive) {
      res.writeHead(204);
      res.end();
      return true;
    }
    if (state.mode === 'broken') {
      sendJson(res, 200, '{"version": "9.9.9", "platforms": {');
      return true;
    }
    const file = path.basename(state.archive);
    const folder = state.mode.startsWith('redirect-') ? state.mode : 'download';
    const signature = state.mode === 'wrong-signature' ? foreignSignature(fs.readFileSync(state.archive)) : state.signature;
    sendJson(res, 200, {
      version: offeredVersion(),
      notes: state.notes,
      pub_date: '2026-12-01T00:00:00Z',
      platforms: {
        'linux-x86_64': { signature, url: `https://${req.headers.host}/update/${folder}/${encodeURIComponent(file)}` },
      },
    });
    return true;
  }
  const redirect = /^\/update\/redirect-(https|http)\/(.+)$/.exec(p);
  if (redirect) {
    res.writeHead(302, { Location: `${redirect[1]}://${req.headers.host}/update/download/${redirect[2]}` });
    res.end();
    return true;
  }
  if (p.startsWith('/update/download/')) {
    if (!state.archive || decodeURIComponent(p.slice('/update/download/'.length)) !== path.basename(state.archive)) {
      sendJson(res, 404, { error: 'no such file' });
      return true;
    }
    if (state.mode === 'server-error') {
      res.writeHead(500, { 'Content-Type': 'text/html' });
      res.end('<html><body>Internal Server Error</body></html>');
      return true;
    }
    const data = archiveBytes();
    if (state.mode === 'short') {
      res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': data.length });
      res.write(data.subarray(0, data.length >> 1), () => res.destroy());
      return true;
    }
    if (state.mode === 'stall') {
      res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': data.length });
      res.write(data.subarray(0, data.length >> 1));
      stalled.add(res);
      res.on('close', () => stalled.delete(res));
      return true;
    }
    res.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': data.length });
    res.end(data);
    return true;
  }
  return false;
}
