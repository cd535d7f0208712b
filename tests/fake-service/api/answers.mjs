// Answers that a test puts in place of the routes' own, keyed "METHOD /path", "/path" (any method)
// or "*" (every API path), most specific first. An answer is an object:
//   {delayMs}              the route's own answer, that much later
//   {code, msg?, data?}    the envelope {code, msg, data} (status 200 unless `status` says otherwise)
//   {body, status?}        this text as it is, e.g. a body that is not JSON (status 200 by default)
//   {status}               that status with a short JSON error body, e.g. 401
// `delayMs` combines with any of them. A key set to null removes its answer.
let answers = {};

export function reset() {
  answers = {};
}

export function set(more) {
  for (const [key, answer] of Object.entries(more ?? {})) {
    if (answer === null) delete answers[key];
    else if (typeof answer === 'object') answers[key] = answer;
    else throw new Error(`the answer for ${key} is not an object`);
  }
}

export function find(method, path) {
  return answers[`${method} ${path}`] ?? answers[path] ?? answers['*'] ?? null;
}

/** Sends the answer in place of the route's; false when the route answers itself (delay only). */
export function send(answer, res) {
  const status = answer.status ?? 200;
  let body;
  let type = 'application/json; charset=utf-8';
  if ('body' in answer) {
    body = String(answer.body);
    type = answer.contentType ?? 'text/html; charset=utf-8';
  } else if ('code' in answer) {
    body = JSON.stringify({ code: answer.code, msg: answer.msg ?? '', data: answer.data ?? null });
  } else if ('status' in answer) {
    body = JSON.stringify({ code: status, msg: `HTTP ${status}`, data: null });
  } else return false;
  const bytes = Buffer.from(body);
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': bytes.length });
  res.end(bytes);
  return true;
}
