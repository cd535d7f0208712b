// The text fields of a domain dialog: their values and messages, emptied each time the dialog
// opens; editing a field clears its message.
import type { FormItemProps } from 'antd';
import { useLayoutEffect, useState, type ChangeEvent } from 'react';
import type { FieldError } from './rules';

type Values<K extends string> = Record<K, string>;
type Errors<K extends string> = Partial<Record<K, FieldError>>;

const blank = <K extends string>(names: readonly K[]) => Object.fromEntries(names.map((n) => [n, ''])) as Values<K>;

export function useDialogFields<K extends string>(names: readonly K[], open: boolean) {
  const [values, setValues] = useState(() => blank(names));
  const [errors, setErrors] = useState<Errors<K>>({});

  useLayoutEffect(() => {
    if (!open) return;
    setValues(blank(names));
    setErrors({});
  }, [open, names]);

  return {
    values,
    /** The value and change handler of a field's input. */
    input: (name: K) => ({
      value: values[name],
      onChange: (e: ChangeEvent<HTMLInputElement | HTMLTextAreaElement>) => {
        const { value } = e.target;
        setValues((v) => ({ ...v, [name]: value }));
        setErrors((x) => ({ ...x, [name]: null }));
      },
    }),
    /** The message under a field. */
    message: (name: K): Pick<FormItemProps, 'validateStatus' | 'help'> => ({
      validateStatus: errors[name] ? 'error' : undefined,
      help: errors[name],
    }),
    /** Shows the messages found; true when every field passed. */
    passes: (found: Record<K, FieldError>): boolean => {
      if (!Object.values<FieldError>(found).some(Boolean)) return true;
      setErrors(found);
      return false;
    },
  };
}
