#!/usr/bin/env node
// A stand-in for the system browser in whole-app tests, registered as the default https handler:
// loads the URL it is given (trusting the development root), follows redirects to the end and
// appends one JSON line per opened URL to $MURVEX_BROWSER_LOG, with the final status and body and the
// web engine settings the application makes for itself, should they have reached the browser. With
// MURVEX_BROWSER_FOLLOW=0 it loads nothing and appends only {url}, for a test that opens the URL in a
// real browser itself.
//
//   stand-in-browser.mjs URL     environment: MURVEX_DEV_CA (root.pem), MURVEX_BROWSER_LOG (file),
//                                MURVEX_BROWSER_FOLLOW (0: record only)
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';

const ca = process.env.MURVEX_DEV_CA ? fs.readFileSync(process.env.MURVEX_DEV_CA) : undefined;

function get(url) {
  const u = new URL(url);
  const lib = u.protocol === 'https:' ? https : http;
  return new Promise((resolve, reject) => {
    // *.localhost names the loopback host, as browsers and libcurl read it.
    const host = u.hostname.endsWith('.localhost') ? '127.0.0.1' : u.hostname;
    const req = lib.request(
      { host, port: u.port, path: u.pathname + u.search, method: 'GET', ca, servername: u.hostname, headers: { Host: u.host } },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, location: res.headers.location, body: Buffer.concat(chunks).toString('utf8') }));
      },
    );
    req.setTimeout(10000, () => req.destroy(new Error('timeout')));
    req.on('error', reject);
    req.end();
  });
}

const start = process.argv[2];
if (process.env.MURVEX_BROWSER_FOLLOW === '0') {
  fs.appendFileSync(process.env.MURVEX_BROWSER_LOG, `${JSON.stringify({ url: start })}\n`);
  process.exit(0);
}
const engineSettings = ['WEBKIT_DISABLE_DMABUF_RENDERER', 'JSC_useFTLJIT'].filter((name) => name in process.env);
const visited = [];
let result;
try {
  let url = start;
  for (let hops = 0; hops < 5; hops++) {
    visited.push(url);
    const r = await get(url);
    if (r.status >= 300 && r.status < 400 && r.location) {
      url = new URL(r.location, url).href;
      continue;
    }
    result = { url: start, visited, status: r.status, body: r.body, engineSettings };
    break;
  }
} catch (e) {
  result = { url: start, visited, error: String(e?.message || e) };
}
if (process.env.MURVEX_BROWSER_LOG) fs.appendFileSync(process.env.MURVEX_BROWSER_LOG, `${JSON.stringify(result)}\n`);
