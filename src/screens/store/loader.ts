// The store's data: the catalogue (the screen's own data) and the account's plan (the bar above it,
// which degrades alone), built into what the screen shows.
import { adapt_plans } from '../../lib/api/adapters';
import { get_plans } from '../../lib/api/endpoints';
import { secondary_calls, service_data, type PartialData } from '../../lib/api/load';
import { load_keeping_shown } from '../../lib/shown_data';
import { fetch_user_info_shared } from '../../lib/user_info';
import { build_store_page, type StorePageData } from './page_data';

export const STORE_DATA_KEY = 'store';

export function load_store_page(): Promise<StorePageData & PartialData> {
  return load_keeping_shown(STORE_DATA_KEY, async () => {
    const now = Date.now();
    const { failed, want } = secondary_calls();
    const [plans, user] = await Promise.all([service_data(get_plans(), adapt_plans), want('userInfo', fetch_user_info_shared())]);
    return { ...build_store_page(plans, user, now), failed };
  });
}
