// The store's data: the catalogue and the account, as the service gave them.
import { api_data_or_null } from '../../lib/api/client';
import { get_plans } from '../../lib/api/endpoints';
import type { PlanRecord, UserInfo } from '../../lib/api/records';
import { fetch_user_info_shared } from '../../lib/user_info';

/** The store's raw data; the store screen builds its tiers, plans and packs from it. */
export interface StoreLoaderData {
  plans: PlanRecord[];
  user: UserInfo | null;
  now: number;
}

export async function load_store_page(): Promise<StoreLoaderData> {
  const now = Date.now();
  const [plans, user] = await Promise.all([api_data_or_null(get_plans()), fetch_user_info_shared()]);
  return { plans: plans ?? [], user, now };
}
