// The text fields of a domain dialog: their values and messages; editing a field clears its
// message. Each opening of the dialog mounts its form afresh, and with it these fields.
import { useState, type ChangeEvent } from 'react';
import type { FieldError } from './rules';

type Values<K extends string> = Record<K, string>;

const blank = <K extends string>(names: readonly K[]) => Object.fromEntries(names.map((n) => [n, ''])) as Values<K>;

export function useDialogFields<K extends string>(names: readonly K[]) {
  const [values, setValues] = useState(() => blank(names));
  const [errors, setErrors] = useState<Partial<Record<K, FieldError>>>({});

  return {
    values,
    /** The message under a field, or null. */
    error: (name: K): FieldError => errors[name] ?? null,
    /** The value, change handler and error look of a field's input. */
    input: (name: K) => ({
      value: values[name],
      status: errors[name] ? ('error' as const) : undefined,
      onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
        const { value } = e.target;
        setValues((v) => ({ ...v, [name]: value }));
        setErrors((x) => ({ ...x, [name]: null }));
      },
    }),
    /** Shows the messages found; true when every field passed. */
    passes: (found: Record<K, FieldError>): boolean => {
      if (!Object.values<FieldError>(found).some(Boolean)) return true;
      setErrors(found);
      return false;
    },
  };
}
