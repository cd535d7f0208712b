// The account summary of the console root, for the sidebar and the settings: from the data the
// console's frame shows (its loader's, or kept ones until their load settles).
import { createContext, useContext } from 'react';
import { UNKNOWN_ACCOUNT, type AccountSummary } from '../../lib/view_models';
import type { ConsoleData } from './loader';

/** The console root's data as its frame shows them. */
export const ConsoleDataContext = createContext<ConsoleData | undefined>(undefined);

export function useAccountSummary(): AccountSummary {
  return useContext(ConsoleDataContext)?.summary ?? UNKNOWN_ACCOUNT;
}
