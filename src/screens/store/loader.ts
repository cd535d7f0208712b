// The store's data: the catalogue and the account's plan, built into what the screen shows.
import { api_data_or_null } from '../../lib/api/client';
import { get_plans } from '../../lib/api/endpoints';
import { fetch_user_info_shared } from '../../lib/user_info';
import { build_store_page, type StorePageData } from './page_data';

export async function load_store_page(): Promise<StorePageData> {
  const now = Date.now();
  const [plans, user] = await Promise.all([api_data_or_null(get_plans()), fetch_user_info_shared()]);
  return build_store_page(Array.isArray(plans) ? plans : [], user, now);
}
