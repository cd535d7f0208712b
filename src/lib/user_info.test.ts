import { afterEach, beforeEach, expect, test } from 'vitest';
import { api_handler, ok, requests } from '../test/fake_api';
import { install_fake_ipc, remove_fake_ipc, type FakeIpc } from '../test/fake_ipc';
import { fetch_user_info_shared } from './user_info';

let ipc: FakeIpc;

beforeEach(() => {
  ipc = install_fake_ipc('console', { api_request: api_handler({ '/user/userInfo': ok({ personal_info: { phone_number: '1' } }) }) });
});
afterEach(() => remove_fake_ipc());

test('concurrent callers share one user-info request; a later call makes a new one', async () => {
  const [a, b] = await Promise.all([fetch_user_info_shared(), fetch_user_info_shared()]);
  expect(a).toBe(b);
  expect(requests(ipc, '/user/userInfo')).toHaveLength(1);
  await fetch_user_info_shared();
  expect(requests(ipc, '/user/userInfo')).toHaveLength(2);
});
