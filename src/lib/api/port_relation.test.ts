import { expect, test } from 'vitest';
import { build_port_relation, default_port_mapping, type PortMappingInput } from './port_relation';

const entry = (over: Partial<PortMappingInput>): PortMappingInput => ({ ...default_port_mapping(), ...over });
const FILLED_WEB = { sub_domain: ' www ', domain_id: 3, http_user: 'u', http_pass: 'p', crt_path: '/c.crt', key_path: '/k.key' } as const;

test.each([
  [
    'defaults: tcp on 127.0.0.1, the port as a number',
    entry({ local_port: '22' }),
    { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 },
  ],
  [
    'udp with a remote port and an untrimmed remark',
    entry({ protocol: 'udp', local_ip: '10.0.0.2', local_port: '53', remote_port: ' 40053 ', remark: ' dns' }),
    { protocol: 'udp', local_ip: '10.0.0.2', local_port: 53, remote_port: 40053, remark: ' dns' },
  ],
  [
    'tcp with an empty remote port sends none',
    entry({ local_port: '22', remote_port: '  ' }),
    { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 },
  ],
  [
    'tcp with a remote port that is no number sends none',
    entry({ local_port: '22', remote_port: 'abc' }),
    { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 },
  ],
  [
    'tcp never sends web fields',
    entry({ local_port: '22', remote_port: '8080', ...FILLED_WEB }),
    { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22, remote_port: 8080 },
  ],
  [
    'http: trimmed sub-domain, domain id, auth; no remote port, no paths',
    entry({ protocol: 'http', local_port: '80', remote_port: '9000', ...FILLED_WEB }),
    { protocol: 'http', local_ip: '127.0.0.1', local_port: 80, sub_domain: 'www', domain_id: 3, http_user: 'u', http_pass: 'p' },
  ],
  [
    'http with nothing optional filled',
    entry({ protocol: 'http', local_port: '80', sub_domain: '  ' }),
    { protocol: 'http', local_ip: '127.0.0.1', local_port: 80 },
  ],
  [
    'https from an http origin sends the paths',
    entry({ protocol: 'https', local_port: '443', ...FILLED_WEB }),
    {
      protocol: 'https',
      local_ip: '127.0.0.1',
      local_port: 443,
      sub_domain: 'www',
      domain_id: 3,
      http_user: 'u',
      http_pass: 'p',
      crt_path: '/c.crt',
      key_path: '/k.key',
    },
  ],
  [
    'https from an https origin sends no paths, even once entered',
    entry({ protocol: 'https', originProtocol: 'https', local_port: '443', ...FILLED_WEB }),
    { protocol: 'https', local_ip: '127.0.0.1', local_port: 443, sub_domain: 'www', domain_id: 3, http_user: 'u', http_pass: 'p' },
  ],
])('%s', (_, input, expected) => {
  expect(build_port_relation([input])).toEqual([expected]);
});

test('missing values fall back; the order of the mappings is kept; the origin is never sent', () => {
  const out = build_port_relation([{ local_port: '1' }, { protocol: 'https', local_port: '2', originProtocol: 'http', crt_path: '/a' }]);
  expect(out).toEqual([
    { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 1 },
    { protocol: 'https', local_ip: '127.0.0.1', local_port: 2, crt_path: '/a' },
  ]);
  expect(JSON.stringify(out)).not.toContain('origin');
});
