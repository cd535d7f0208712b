// The console root's data: the account summary for the sidebar.
import { fetch_user_info_shared } from '../../lib/user_info';
import { to_account_summary, type AccountSummary } from '../../lib/view_models';

export async function load_account_summary(): Promise<AccountSummary> {
  return to_account_summary(await fetch_user_info_shared());
}
