// GET /user/tunnel/config?tunnel_id=ID: the tunnel's frpc configuration as plain text.
//
// Control (POST /__control/tunnel-config), every member optional:
//   { "configs": { "<tunnel id>": "<configuration text>" } }  stored configurations (merged)
//   { "key": "<secret key>" }   the only Authorization accepted (default: any non-empty one)
//   { "answer": { "status": 401, "body": "..." } }  every following answer, until reset or
//                                                 { "answer": null }; body may be any text
// Without a stored configuration a tunnel of the account gets the configuration of its frpc session
// (../frpc-session.mjs: its proxies, and the stand-in's script, which dials the service's client
// port once logged in), or the service's refusal for a banned tunnel or one without node; any other
// id gets one proxy "<id>-web" and connects.
// A missing Authorization is answered with code 30001, a wrong one with code 30005.
import { sendJson } from '../server.mjs';
import { dial_token } from '../clients.mjs';
import { frpc_session, session_config } from '../frpc-session.mjs';
import { account } from '../state.mjs';

export const name = 'tunnel-config';

let configs = new Map();
let key = null;
let answer = null;

export function reset() {
  configs = new Map();
  key = null;
  answer = null;
}

export function control(body) {
  for (const [id, text] of Object.entries(body.configs ?? {})) configs.set(id, String(text));
  if ('key' in body) key = body.key;
  if ('answer' in body) answer = body.answer;
  return { ok: true };
}

function defaultConfig(id) {
  const safe = id.replace(/[^A-Za-z0-9_-]/g, '_') || 'tunnel';
  return [
    'serverAddr = "127.0.0.1"',
    'serverPort = 7000',
    '',
    '[[proxies]]',
    `name = "${safe}-web"`,
    'type = "tcp"',
    'localPort = 8080',
    '',
  ].join('\n');
}

export function handle(req, res, ctx) {
  if (req.parsedUrl.pathname !== '/user/tunnel/config' || req.method !== 'GET') return false;
  if (answer) {
    const body = Buffer.from(answer.body ?? '');
    res.writeHead(answer.status ?? 200, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length });
    res.end(body);
    return true;
  }
  const auth = req.headers.authorization;
  if (!auth) {
    sendJson(res, 200, { code: 30001, msg: '缺少密钥', data: null });
    return true;
  }
  if (key !== null && auth !== key) {
    sendJson(res, 200, { code: 30005, msg: '密钥无效', data: null });
    return true;
  }
  const id = req.parsedUrl.searchParams.get('tunnel_id') ?? '';
  const session = configs.has(id) ? null : frpc_session(account(), id);
  if (session?.refused) {
    sendJson(res, 200, { code: 40000, msg: session.refused, data: null });
    return true;
  }
  const link = ctx.clients && { host: ctx.clients.host, port: ctx.clients.port, token: dial_token(id) };
  const text = configs.get(id) ?? (session ? session_config(session, link) : defaultConfig(id));
  const body = Buffer.from(text);
  res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length });
  res.end(body);
  return true;
}
