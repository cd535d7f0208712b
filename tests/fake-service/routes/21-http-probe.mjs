// Endpoints for the host's HTTP client tests: an echo of the received request, a redirect whose
// target records every visit, fixed statuses, slow answers and bodies in other charsets.
//
//   ANY  /__probe/echo             200 JSON {method, headers, rawHeaders, body, hasBody}
//   GET  /__probe/redirect         302 to /__probe/target
//   GET  /__probe/target           counts visits (control({visits:true}) answers them)
//   GET  /__probe/status/<n>       status n with a JSON envelope body
//   GET  /__probe/slow-head?ms=    waits before the head
//   GET  /__probe/slow-body?ms=    sends the head and part of the body, waits, then the rest
//   GET  /__probe/charset/<label>  "价格：€5" (or "€5 café" for latin1) encoded in that charset
//   GET  /__probe/big?bytes=&declared=1
//                                  a body of that many bytes, its length declared (declared=1) or sent in chunks
import { readBody, sendJson } from '../server.mjs';

export const name = 'probe';

let visits = 0;
const timers = new Set();

export function reset() {
  visits = 0;
}

export function control(body) {
  if (body.visits) return { visits };
  return { ok: true };
}

function later(ms, fn) {
  const t = setTimeout(() => {
    timers.delete(t);
    fn();
  }, ms);
  timers.add(t);
}

const encoders = {
  // Bytes of "€5 café" in windows-1252 (what the web reads iso-8859-1 as).
  'iso-8859-1': () => Buffer.from([0x80, 0x35, 0x20, 0x63, 0x61, 0x66, 0xe9]),
  // Bytes of "价格" in GBK, then "：5".
  gbk: () => Buffer.from([0xbc, 0xdb, 0xb8, 0xf1, 0xa3, 0xba, 0x35]),
  'utf-8': () => Buffer.from('价格：5', 'utf8'),
  // Valid UTF-8 with one stray byte that must become U+FFFD.
  broken: () => Buffer.concat([Buffer.from('ok', 'utf8'), Buffer.from([0xff]), Buffer.from('!', 'utf8')]),
};

export async function handle(req, res) {
  const path = req.parsedUrl.pathname;
  if (!path.startsWith('/__probe/')) return false;
  const q = req.parsedUrl.searchParams;
  if (path === '/__probe/echo') {
    const body = await readBody(req);
    const hasBody = 'content-length' in req.headers || 'transfer-encoding' in req.headers;
    sendJson(res, 200, {
      method: req.method,
      headers: req.headers,
      rawHeaders: req.rawHeaders,
      body: body.toString('utf8'),
      hasBody,
      httpVersion: req.httpVersion,
    });
    return true;
  }
  if (path === '/__probe/redirect') {
    res.writeHead(302, { Location: '/__probe/target', 'Content-Type': 'text/plain' });
    res.end('moved');
    return true;
  }
  if (path === '/__probe/target') {
    visits += 1;
    sendJson(res, 200, { code: 10000, msg: 'target', data: null });
    return true;
  }
  if (path.startsWith('/__probe/status/')) {
    const status = Number(path.slice('/__probe/status/'.length));
    sendJson(res, status, { code: status * 10, msg: `status ${status}`, data: null });
    return true;
  }
  if (path === '/__probe/slow-head') {
    later(Number(q.get('ms') ?? 2000), () => {
      if (!res.destroyed) sendJson(res, 200, { code: 10000, msg: 'slow', data: null });
    });
    return true;
  }
  if (path === '/__probe/slow-body') {
    res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': 20 });
    res.write('0123456789');
    later(Number(q.get('ms') ?? 2000), () => {
      if (!res.destroyed) res.end('0123456789');
    });
    return true;
  }
  if (path === '/__probe/big') {
    let left = Number(q.get('bytes') ?? 0);
    res.writeHead(200, { 'Content-Type': 'text/plain', ...(q.get('declared') === '1' ? { 'Content-Length': left } : {}) });
    const chunk = Buffer.alloc(1 << 16, 0x61);
    const pump = () => {
      while (left > 0 && !res.destroyed) {
        const part = left >= chunk.length ? chunk : chunk.subarray(0, left);
        left -= part.length;
        if (!res.write(part)) return res.once('drain', pump);
      }
      if (!res.destroyed) res.end();
    };
    pump();
    return true;
  }
  if (path.startsWith('/__probe/charset/')) {
    const label = decodeURIComponent(path.slice('/__probe/charset/'.length));
    const make = encoders[{ latin1: 'iso-8859-1', gb2312: 'gbk' }[label] ?? label] ?? encoders['utf-8'];
    const type = label === 'none' ? 'text/plain' : label === 'broken' ? 'text/plain; charset=utf-8' : `text/plain; charset="${label.toUpperCase()}"`;
    res.writeHead(200, { 'Content-Type': type });
    res.end(label === 'none' ? encoders['utf-8']() : make());
    return true;
  }
  return false;
}
