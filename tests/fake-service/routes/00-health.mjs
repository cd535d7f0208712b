// Liveness probe used by the scripts that start the service.
export const name = 'health';
export function handle(req, res) {
  if (req.parsedUrl.pathname !== '/__health') return false;
  res.writeHead(200, { 'Content-Type': 'text/plain' });
  res.end('ok');
  return true;
}
