// One "/user/userInfo" request shared by every caller while it is in flight.
import { api_data_or_null } from './api/client';
import { get_user_info } from './api/endpoints';
import type { UserInfo } from './api/records';
import { inShell } from './host';

let in_flight: Promise<UserInfo | null> | null = null;

export function fetch_user_info_shared(): Promise<UserInfo | null> {
  if (!inShell()) return Promise.resolve(null);
  if (in_flight) return in_flight;
  const pending = api_data_or_null(get_user_info()).finally(() => {
    if (in_flight === pending) in_flight = null;
  });
  in_flight = pending;
  return pending;
}
