// The service's API as the page calls it (every path of the page's endpoint catalogue), serving the
// account of the current scenario (../state.mjs, ../scenarios). Told through POST /__control/api,
// every member optional:
//   {scenario: "new" | "default" | "many" | "long"}  load that scenario's fresh data; clears answers
//   {answers: {"<METHOD /path>" | "</path>" | "*": answer | null}}  answers in place of the routes'
//       own (../api/answers.mjs): {code, msg, data} envelopes such as {code: 40000, msg: "请先完成实名认证"},
//       {delayMs}, {body: "<html>…"} (a 200 that is not JSON), {status: 401}; null removes one
//   {set: {userInfo, tunnels, nodes, domains, plans, notices, chart, gifts, traffic, conns, frpc}}
//       replace members of the account data
//   {userInfo}                      the same as {set: {userInfo}}
//   {delayMs: n}                    wait before every answer
//   {code: n, path?}                answer the envelope {code: n, msg: "密钥无效"} (everywhere or for one
//                                   path), e.g. 30005 for an expired session
// /__reset reloads the scenario chosen at start and clears everything told.
import { readBody, sendJson } from '../server.mjs';
import * as account from '../api/account.mjs';
import * as answers from '../api/answers.mjs';
import * as clients from '../clients.mjs';
import * as domains from '../api/domains.mjs';
import * as nodes from '../api/nodes.mjs';
import * as tunnels from '../api/tunnels.mjs';
import { account as current, load } from '../state.mjs';

export const name = 'api';

const ROUTES = { ...account.routes, ...nodes.routes, ...tunnels.routes, ...domains.routes };
const MEMBERS = ['userInfo', 'tunnels', 'nodes', 'domains', 'plans', 'notices', 'chart', 'gifts', 'traffic', 'conns', 'frpc'];
let delayMs = 0;

export function reset() {
  load();
  answers.reset();
  clients.reset();
  delayMs = 0;
}

export function control(body) {
  if (body.scenario !== undefined) {
    load(body.scenario);
    answers.reset();
    clients.reset();
  }
  for (const key of MEMBERS) if (body.set && Object.hasOwn(body.set, key)) current()[key] = body.set[key];
  if (body.userInfo) current().userInfo = body.userInfo;
  answers.set(body.answers);
  if (body.delayMs !== undefined) delayMs = Number(body.delayMs) || 0;
  if (body.code !== undefined) answers.set({ [body.path ?? '*']: { code: body.code, msg: '密钥无效' } });
  return { ok: true };
}

async function json_body(req) {
  const text = (await readBody(req)).toString('utf8');
  try {
    const value = text ? JSON.parse(text) : {};
    return value && typeof value === 'object' ? value : {};
  } catch {
    return {};
  }
}

const wait = (ms) => (ms > 0 ? new Promise((r) => setTimeout(r, ms)) : null);

export async function handle(req, res) {
  const url = req.parsedUrl;
  const route = ROUTES[`${req.method} ${url.pathname}`];
  if (!route) return false;
  const body = req.method === 'GET' ? {} : await json_body(req);
  const answer = answers.find(req.method, url.pathname);
  await wait(delayMs);
  await wait(answer?.delayMs);
  if (answer && answers.send(answer, res)) return true;
  sendJson(res, 200, route({ data: current(), q: url.searchParams, body, now: Date.now() }));
  return true;
}
