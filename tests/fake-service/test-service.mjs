// The development service for a test: started in this process on a free port with a root made for
// it, and a client that reaches it under the service's host names.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from './server.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export async function start_service({ scenario = 'default' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mx-service-'));
  execFileSync(path.join(root, 'scripts/dev-ca.sh'), [dir]);
  const { server, port } = await startServer({ cert: path.join(dir, 'server.pem'), key: path.join(dir, 'server.key'), port: 0, scenario });
  const ca = fs.readFileSync(path.join(dir, 'root.pem'));
  const request = (url, { method = 'GET', headers = {}, body = null, timeoutMs = 10000 } = {}) =>
    new Promise((resolve, reject) => {
      const u = new URL(url);
      const length = body === null ? {} : { 'content-length': Buffer.byteLength(body) };
      const req = https.request(
        { host: '127.0.0.1', port, servername: u.hostname, path: u.pathname + u.search, method, headers: { ...headers, ...length, host: u.host }, ca, timeout: timeoutMs, agent: false },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(chunks).toString('utf8') }));
        },
      );
      req.on('timeout', () => req.destroy(new Error('请求超时')));
      req.on('error', reject);
      if (body !== null) req.write(body);
      req.end();
    });
  const control = (module, body) => request(`https://api.murvex.localhost/__control/${module}`, { method: 'POST', body: JSON.stringify(body) });
  const reset = () => request('https://api.murvex.localhost/__reset', { method: 'POST' });
  return {
    port, request, control, reset,
    close: async () => {
      server.closeAllConnections?.();
      await new Promise((r) => server.close(r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
