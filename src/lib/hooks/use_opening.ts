// Counting a dialog's openings, so that what it holds can start fresh on each one.
import { useState } from 'react';

/**
 * A number that grows each time `open` turns from false to true (and stays while it is open or
 * closing). Used as a React key, it gives every opening fresh state while a closing dialog keeps
 * showing what it held.
 */
export function useOpening(open: boolean): number {
  const [opening, setOpening] = useState(open ? 1 : 0);
  const [was, setWas] = useState(open);
  if (open !== was) {
    setWas(open);
    if (open) setOpening(opening + 1);
  }
  return opening;
}
