import { expect, test } from 'vitest';
import { build_port_relation } from './port_relation';

test.each([
  [{ local_port: '22' }, { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 }],
  [{ protocol: 'UDP', local_ip: '10.0.0.2', local_port: 53, remote_port: '40053', remark: 'dns' }, { protocol: 'udp', local_ip: '10.0.0.2', local_port: 53, remote_port: 40053, remark: 'dns' }],
  [{ protocol: 'tcp', local_port: 22, remote_port: '' }, { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 }],
  [{ protocol: 'tcp', local_port: 22, remote_port: 'abc' }, { protocol: 'tcp', local_ip: '127.0.0.1', local_port: 22 }],
  [
    { protocol: 'http', local_port: 80, sub_domain: ' www ', domain_id: '3', http_user: 'u', http_pass: 'p', remote_port: 9 },
    { protocol: 'http', local_ip: '127.0.0.1', local_port: 80, sub_domain: 'www', domain_id: 3, http_user: 'u', http_pass: 'p' },
  ],
  [{ protocol: 'https', local_port: 443, sub_domain: '  ', crt_path: '/c', key_path: '/k' }, { protocol: 'https', local_ip: '127.0.0.1', local_port: 443, crt_path: '/c', key_path: '/k' }],
  [{ protocol: 'https', local_port: 443, origin_protocol: 'https', crt_path: '/c', key_path: '/k' }, { protocol: 'https', local_ip: '127.0.0.1', local_port: 443 }],
])('build_port_relation %j', (row, expected) => {
  expect(build_port_relation(row)).toEqual(expected);
});
