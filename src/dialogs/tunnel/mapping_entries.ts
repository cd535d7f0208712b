// The mapping entries of a form (the cards, the open card and the messages of the last check),
// held outside React: each card follows its own entry, so typing in one card renders that card
// alone, and the dialog around the cards does not render at all.
import { useState, useSyncExternalStore } from 'react';
import { default_port_mapping, type PortMappingInput } from '../../lib/api/port_relation';
import { has_errors, shown_fields, validate_mapping, type MappingErrors, type MappingField, type RemotePortCheck } from './rules';

export interface MappingEntry extends PortMappingInput {
  /** Stays with the entry, so that removing a card never hands its state to another. */
  key: number;
}

export interface EntriesState {
  /** The entries' keys in order. */
  keys: readonly number[];
  entries: ReadonlyMap<number, MappingEntry>;
  errors: ReadonlyMap<number, MappingErrors>;
  /** The key of the open card, or null when every card is folded. */
  openKey: number | null;
}

const NO_ERRORS: MappingErrors = {};

export class MappingEntries {
  private nextKey = 1;
  private current: EntriesState;
  private readonly listeners = new Set<() => void>();

  constructor() {
    const first = this.fresh();
    this.current = { keys: [first.key], entries: new Map([[first.key, first]]), errors: new Map(), openKey: first.key };
  }

  get state(): EntriesState {
    return this.current;
  }

  /** The entries in order. */
  list(): MappingEntry[] {
    return this.current.keys.map((k) => this.current.entries.get(k)!);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Opens the card, or folds it when it is the open one. */
  toggle(key: number): void {
    this.set({ openKey: this.current.openKey === key ? null : key });
  }

  open(key: number | null): void {
    if (this.current.openKey !== key) this.set({ openKey: key });
  }

  /**
   * Changes an entry. An edit of a field clears that field's message; a change of protocol or
   * origin drops the messages of the fields it hides.
   */
  update(key: number, patch: Partial<PortMappingInput>, field?: MappingField): void {
    const entry = this.current.entries.get(key);
    if (!entry) return;
    const next = { ...entry, ...patch };
    const entries = new Map(this.current.entries).set(key, next);
    const own = this.current.errors.get(key);
    if (!own) {
      this.set({ entries });
      return;
    }
    const shown = new Set(shown_fields(next));
    const kept = Object.fromEntries(Object.entries(own).filter(([f]) => f !== field && shown.has(f as MappingField))) as MappingErrors;
    const errors = new Map(this.current.errors);
    if (has_errors(kept)) errors.set(key, kept);
    else errors.delete(key);
    this.set({ entries, errors });
  }

  /** Appends a default entry and opens it. */
  add(): void {
    const e = this.fresh();
    this.set({ keys: [...this.current.keys, e.key], entries: new Map(this.current.entries).set(e.key, e), openKey: e.key });
  }

  /** Removes an entry (never the last one); `openFirst` then opens the first card. */
  remove(key: number, openFirst = false): void {
    const keys = this.current.keys.filter((k) => k !== key);
    if (keys.length === 0 || keys.length === this.current.keys.length) return;
    const entries = new Map(this.current.entries);
    entries.delete(key);
    const errors = new Map(this.current.errors);
    errors.delete(key);
    this.set({ keys, entries, errors, openKey: openFirst ? keys[0] : this.current.openKey });
  }

  /** Checks every entry, shows the messages, and answers the first entry that fails (or null). */
  validate(remote: RemotePortCheck): MappingEntry | null {
    const errors = new Map<number, MappingErrors>();
    let first: MappingEntry | null = null;
    for (const e of this.list()) {
      const own = validate_mapping(e, remote);
      if (has_errors(own)) {
        errors.set(e.key, own);
        first ??= e;
      }
    }
    this.set({ errors });
    return first;
  }

  private fresh(): MappingEntry {
    return { ...default_port_mapping(), key: this.nextKey++ };
  }

  private set(patch: Partial<EntriesState>): void {
    this.current = { ...this.current, ...patch };
    for (const l of this.listeners) l();
  }
}

/** The entries of a form, made once for the form's lifetime. */
export function useMappingEntries(): MappingEntries {
  return useState(() => new MappingEntries())[0];
}

/** One part of the entries' state; `select` must answer a value the state holds, not a new one. */
export function useEntries<T>(store: MappingEntries, select: (s: EntriesState) => T): T {
  return useSyncExternalStore(store.subscribe, () => select(store.state));
}

export const entry_errors = (s: EntriesState, key: number): MappingErrors => s.errors.get(key) ?? NO_ERRORS;
