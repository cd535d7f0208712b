import { describe, expect, test } from 'vitest';
import type { PortMappingInput } from '../../lib/api/port_relation';
import { MappingEntries } from './mapping_entries';
import type { MappingField } from './rules';

/** Entries whose only entry failed a check with these messages shown. */
function failed(values: Partial<PortMappingInput>) {
  const store = new MappingEntries();
  const [key] = store.state.keys;
  store.update(key, values);
  store.validate({ kind: 'range' });
  return { store, key, shown: () => Object.keys(store.state.errors.get(key) ?? {}).sort() };
}

describe('messages follow what the card shows', () => {
  test.each<[string, Partial<PortMappingInput>, Partial<PortMappingInput>, MappingField | undefined, string[]]>([
    [
      'an edited field loses its message, the others keep theirs',
      { local_ip: '', local_port: '0' },
      { local_port: '80' },
      'local_port',
      ['local_ip'],
    ],
    ['HTTP to TCP drops the domain messages', { protocol: 'http', local_port: '80' }, { protocol: 'tcp' }, undefined, []],
    [
      'HTTPS origin to https drops the certificate messages',
      { protocol: 'https', local_port: '80', sub_domain: 'a', domain_id: 1 },
      { originProtocol: 'https' },
      undefined,
      [],
    ],
    ['TCP to UDP keeps the remote port message', { local_port: '80', remote_port: '0' }, { protocol: 'udp' }, undefined, ['remote_port']],
    [
      'HTTPS to HTTP keeps the sub-domain message',
      { protocol: 'https', local_port: '80', domain_id: 1 },
      { protocol: 'http' },
      undefined,
      ['sub_domain'],
    ],
  ])('%s', (_, values, patch, field, left) => {
    const { store, key, shown } = failed(values);
    store.update(key, patch, field);
    expect(shown()).toEqual(left);
    // No entry with an empty message set: the card's error border goes with the last message.
    if (left.length === 0) expect(store.state.errors.has(key)).toBe(false);
  });

  test('switching back does not bring dropped messages back', () => {
    const { store, key, shown } = failed({ protocol: 'http', local_port: '80' });
    expect(shown()).toEqual(['domain_id', 'sub_domain']);
    store.update(key, { protocol: 'tcp' });
    store.update(key, { protocol: 'http' });
    expect(shown()).toEqual([]);
  });
});

describe('entries', () => {
  test('removing keeps the other entries, their messages and the open card, or opens the first when asked', () => {
    const store = new MappingEntries();
    store.add();
    store.add();
    const [a, b, c] = store.state.keys;
    store.update(b, { local_port: '22' });
    expect(store.validate({ kind: 'range' })?.key).toBe(a);
    expect([...store.state.errors.keys()]).toEqual([a, c]);
    expect(store.state.openKey).toBe(c);
    store.remove(a);
    expect([store.state.keys, [...store.state.errors.keys()], store.state.openKey]).toEqual([[b, c], [c], c]);
    store.remove(c, true);
    expect([store.state.keys, store.state.openKey]).toEqual([[b], b]);
    store.remove(b);
    expect(store.list().map((e) => e.local_port)).toEqual(['22']);
  });

  test('an update notifies, and leaves the other entries and the key list as they were', () => {
    const store = new MappingEntries();
    store.add();
    const before = store.state;
    let calls = 0;
    store.subscribe(() => calls++);
    store.update(before.keys[1], { remark: 'SSH' });
    expect(calls).toBe(1);
    expect(store.state.keys).toBe(before.keys);
    expect(store.state.entries.get(before.keys[0])).toBe(before.entries.get(before.keys[0]));
    expect(store.state.errors).toBe(before.errors);
  });
});
