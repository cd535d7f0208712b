// The console root's data: the account summary for the sidebar and the settings. It never fails
// because of the account's record: without one the summary claims nothing (UNKNOWN_ACCOUNT), and a
// summary already shown stays when a reload of it fails.
import type { PartialData } from '../../lib/api/load';
import { load_keeping_shown } from '../../lib/shown_data';
import { fetch_user_info_shared } from '../../lib/user_info';
import { to_account_summary, UNKNOWN_ACCOUNT, type AccountSummary } from '../../lib/view_models';

export interface ConsoleData extends PartialData {
  summary: AccountSummary;
}

export const CONSOLE_DATA_KEY = 'console';

export async function load_console_data(): Promise<ConsoleData> {
  try {
    return await load_keeping_shown(CONSOLE_DATA_KEY, async () => ({
      summary: to_account_summary(await fetch_user_info_shared()),
      failed: [],
    }));
  } catch {
    return { summary: UNKNOWN_ACCOUNT, failed: ['userInfo'] };
  }
}
