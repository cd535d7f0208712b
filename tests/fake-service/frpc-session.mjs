// What an frpc client does for a tunnel of the account, and the configuration the service hands out
// for it: TOML with one proxy per port mapping (named with the mapping's proxy name) followed by
// "#!" comment lines that script the stand-in frpc (host/tests/stand_in_frpc) to print what the real
// client prints. The browser tests' mocked host plays the same steps.
//
//   connected (default)  logs in, starts every proxy and stays up
//   reconnects           logs in, its last proxy fails to start, the connection drops after 5 s and
//                        frpc exits, so the host reconnects it after its back-off, again and again
//   launch-fault         exits at once without any output
// A banned tunnel and a tunnel without node get the service's refusal instead.
//
// Steps: {log: [level letter, source position, text]} ("{run}" in the text stands for the run id),
// {sleep: ms}, {exit: code}, {wait: true} (stays up until stopped).

const proxy_name = (m) => m.proxy_name || `m${m.id}`;

function steps_of(kind, tunnel, names) {
  if (kind === 'launch-fault') return [{ exit: 1 }];
  const ip = tunnel.node_info.remote_ip;
  const failing = kind === 'reconnects' && names.length > 1 ? names.at(-1) : null;
  const steps = [
    { log: ['I', 'client/service.go:301', '[{run}] login to server success, get run id [{run}]'] },
    { dial: true },
    ...names.map((n) => ({ log: ['I', 'proxy/proxy_manager.go:173', `[{run}] proxy added: [${n}]`] })),
    ...names.map((n) =>
      n === failing
        ? { log: ['W', 'client/control.go:168', `[{run}] [${n}] start error: port already used`] }
        : { log: ['I', 'client/control.go:168', `[{run}] [${n}] start proxy success`] },
    ),
  ];
  if (kind !== 'reconnects') return [...steps, { wait: true }];
  return [
    ...steps,
    { sleep: 5000 },
    { log: ['W', 'client/control.go:285', `[{run}] connect to server error: read tcp 127.0.0.1:52344->${ip}:7000: i/o timeout`] },
    { hangup: true },
    { log: ['I', 'client/service.go:326', '[{run}] try to reconnect to server...'] },
    { sleep: 1000 },
    { log: ['E', 'client/service.go:296', `[{run}] login to the server failed: dial tcp ${ip}:7000: connect: connection refused`] },
    { exit: 1 },
  ];
}

/**
 * The frpc session of one of the account's tunnels: {refused: msg} when the service refuses its
 * configuration, else {proxies, steps}; null for a tunnel the account does not have.
 */
export function frpc_session(data, id) {
  const tunnel = data.tunnels.find((t) => t.tunnel_id === id);
  if (!tunnel) return null;
  if (tunnel.status === 3) return { refused: '隧道已被封禁' };
  if (!tunnel.node_info) return { refused: '隧道未分配节点，请先迁移到可用节点' };
  const names = (tunnel.proxy_info ?? []).map(proxy_name);
  const kind = Object.hasOwn(data.frpc, id) ? data.frpc[id] : 'connected';
  return { tunnel, proxies: names, steps: steps_of(kind, tunnel, names) };
}

const toml = (value) => JSON.stringify(String(value));

function proxy_lines(m) {
  const lines = ['[[proxies]]', `name = ${toml(proxy_name(m))}`, `type = ${toml(m.protocol ?? 'tcp')}`];
  lines.push(`localIP = ${toml(m.local_ip ?? '127.0.0.1')}`, `localPort = ${Number(m.local_port) || 0}`);
  if (m.domain) lines.push(`customDomains = [${toml(m.domain)}]`);
  else if (m.remote_port) lines.push(`remotePort = ${Number(m.remote_port)}`);
  return [...lines, ''];
}

/** A step as a script line; the dial step names `link` ({host, port, token}), or is left out without it. */
function step_line(step, link) {
  if (step.log) return `#! log ${step.log.join(' ')}`;
  if (step.sleep !== undefined) return `#! sleep ${step.sleep}`;
  if (step.exit !== undefined) return `#! exit ${step.exit}`;
  if (step.dial) return link ? `#! dial ${link.host} ${link.port} ${link.token}` : null;
  if (step.hangup) return '#! hangup';
  return '#! wait';
}

/** The configuration text of a session of frpc_session(), dialling the service at `link` when given. */
export function session_config({ tunnel, steps }, link = null) {
  return [
    `serverAddr = ${toml(tunnel.node_info.remote_ip)}`,
    'serverPort = 7000',
    'loginFailExit = true',
    '',
    ...(tunnel.proxy_info ?? []).flatMap(proxy_lines),
    ...steps.map((step) => step_line(step, link)).filter((line) => line !== null),
    '',
  ].join('\n');
}
