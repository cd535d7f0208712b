// One "/user/userInfo" request shared by every caller while it is in flight.
import { adapt_user_info } from './api/adapters';
import { get_user_info } from './api/endpoints';
import { ServiceDataError, service_data } from './api/load';
import type { UserInfo } from './api/records';
import { inShell } from './host';

let in_flight: Promise<UserInfo> | null = null;

/** The account's record; rejects with a ServiceDataError when it could not be read (outside the shell too). */
export function fetch_user_info_shared(): Promise<UserInfo> {
  if (!inShell()) return Promise.reject(new ServiceDataError('no-reply'));
  if (in_flight) return in_flight;
  const pending = service_data(get_user_info(), adapt_user_info).finally(() => {
    if (in_flight === pending) in_flight = null;
  });
  in_flight = pending;
  return pending;
}
