// The frpc clients connected to the service, as the service sees them. The stand-in frpc of a tunnel
// started on this machine dials the service once it has logged in (the "#! dial" step of its
// configuration, ./frpc-session.mjs) and holds that connection while it runs, as the real client
// holds its connection to the node; the browser tests' mocked host connects its tunnels directly.
// A tunnel with a client connected is online at the service (../api/tunnels.mjs), since the
// earliest of its connections began. A reset forgets every client.
import crypto from 'node:crypto';
import net from 'node:net';

/** Tunnel id -> its live connections, each {since}. */
let clients = new Map();
/** Dial token -> tunnel id: what a configuration tells its frpc to send. */
let tokens = new Map();
const sockets = new Set();

/** Counts a client of the tunnel as connected from now on; the returned function disconnects it. */
export function connect(id, since = Date.now()) {
  const table = clients;
  const client = { since };
  if (!table.has(id)) table.set(id, new Set());
  table.get(id).add(client);
  return () => {
    table.get(id)?.delete(client);
    if (table.get(id)?.size === 0) table.delete(id);
  };
}

/** When the tunnel's earliest connected client connected, or null when none is. */
export function connected_since(id) {
  const live = clients.get(id);
  return live ? Math.min(...[...live].map((c) => c.since)) : null;
}

/** The token that a configuration of this tunnel dials with (the same for every run). */
export function dial_token(id) {
  for (const [token, owner] of tokens) if (owner === id) return token;
  const token = crypto.randomBytes(12).toString('hex');
  tokens.set(token, id);
  return token;
}

export function reset() {
  clients = new Map();
  tokens = new Map();
  for (const socket of sockets) socket.destroy();
}

/**
 * Listens for dialling clients on a free loopback port: a client sends its token and a line feed,
 * and counts as connected until its connection closes. Resolves to {host, port, close}.
 */
export async function listen(host = '127.0.0.1') {
  const server = net.createServer((socket) => {
    sockets.add(socket);
    let line = '';
    let disconnect = null;
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => {
      if (disconnect || line.length > 256) return;
      line += chunk;
      const end = line.indexOf('\n');
      if (end < 0) return;
      const id = tokens.get(line.slice(0, end).trim());
      if (id === undefined) socket.destroy();
      else disconnect = connect(id);
    });
    socket.on('close', () => {
      sockets.delete(socket);
      disconnect?.();
    });
    socket.on('error', () => {});
  });
  await new Promise((resolve) => server.listen(0, host, resolve));
  return {
    host,
    port: server.address().port,
    close: () => {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}
