// The account summary of the console root, for the sidebar and the settings.
import { useRouteLoaderData } from 'react-router';
import { UNKNOWN_ACCOUNT, type AccountSummary } from '../../lib/view_models';
import type { ConsoleData } from './loader';

export function useAccountSummary(): AccountSummary {
  return (useRouteLoaderData('console') as ConsoleData | undefined)?.summary ?? UNKNOWN_ACCOUNT;
}
