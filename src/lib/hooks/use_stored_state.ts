// A state kept in local storage as JSON text, surviving restarts.
import { useCallback, useState } from 'react';

function read<T>(key: string, fallback: T, accept: (value: unknown) => value is T): T {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return fallback;
    const value: unknown = JSON.parse(text);
    return accept(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

/**
 * The value under `key` (its JSON text parsed), or `fallback` when the key is absent, the text does
 * not parse or `accept` refuses the value; every change is written back as JSON text, and a failed
 * write is ignored.
 */
export const use_stored_state = function useStoredState<T>(
  key: string,
  fallback: T,
  accept: (value: unknown) => value is T,
): [T, (next: T) => void] {
  const [value, setValue] = useState(() => read(key, fallback, accept));
  const change = useCallback(
    (next: T) => {
      setValue(next);
      try {
        localStorage.setItem(key, JSON.stringify(next));
      } catch {
        // Storage full or refused: the choice lasts until the page reloads.
      }
    },
    [key],
  );
  return [value, change];
};
