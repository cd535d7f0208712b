// The mapping entries of a form: the list, the open card, and the messages of the last check.
import { useCallback, useState } from 'react';
import type { PortMappingInput } from '../../lib/api/port_relation';
import { new_entry, type MappingEntry } from './MappingCard';
import { has_errors, validate_mapping, type MappingErrors, type RemotePortCheck } from './rules';

export interface MappingEntries {
  entries: MappingEntry[];
  /** The key of the open card, or null when every card is folded. */
  openKey: number | null;
  errors: Record<number, MappingErrors>;
  setOpenKey(key: number | null): void;
  /** Opens the card, or folds it when it is the open one. */
  toggle(key: number): void;
  /** Changes an entry; an edit of a field clears that field's message. */
  update(key: number, patch: Partial<PortMappingInput>, field?: keyof MappingErrors): void;
  /** Appends a default entry and opens it. */
  add(): void;
  remove(key: number): void;
  /** Checks every entry, shows the messages, and answers the first entry that fails (or null). */
  validate(remote: RemotePortCheck): MappingEntry | null;
}

export function useMappingEntries(): MappingEntries {
  const [entries, setEntries] = useState<MappingEntry[]>(() => [new_entry()]);
  const [openKey, setOpenKey] = useState<number | null>(() => entries[0].key);
  const [errors, setErrors] = useState<Record<number, MappingErrors>>({});

  const toggle = useCallback((key: number) => setOpenKey((open) => (open === key ? null : key)), []);

  const update = useCallback((key: number, patch: Partial<PortMappingInput>, field?: keyof MappingErrors) => {
    setEntries((list) => list.map((e) => (e.key === key ? { ...e, ...patch } : e)));
    if (field) {
      setErrors((all) => {
        if (!all[key]?.[field]) return all;
        const own = { ...all[key] };
        delete own[field];
        return { ...all, [key]: own };
      });
    }
  }, []);

  const add = useCallback(() => {
    const e = new_entry();
    setEntries((list) => [...list, e]);
    setOpenKey(e.key);
  }, []);

  const remove = useCallback((key: number) => setEntries((list) => (list.length > 1 ? list.filter((e) => e.key !== key) : list)), []);

  const validate = (remote: RemotePortCheck): MappingEntry | null => {
    const found: Record<number, MappingErrors> = {};
    let first: MappingEntry | null = null;
    for (const e of entries) {
      const own = validate_mapping(e, remote);
      if (has_errors(own)) {
        found[e.key] = own;
        first ??= e;
      }
    }
    setErrors(found);
    return first;
  };

  return { entries, openKey, errors, setOpenKey, toggle, update, add, remove, validate };
}
