// A new account: not verified, no plan, and every list of the account empty. The service's nodes
// are served only to accounts with an active plan, so they appear once a plan code is redeemed
// (PLAN-CORVO-30); the store's catalogue is the service's and stays.
import { catalogue, gift_codes, user_info } from './parts.mjs';
import { sample_nodes } from './default.mjs';

export function build() {
  return {
    userInfo: user_info({ phone: '159****0420', verified: false }),
    nodes: sample_nodes().list,
    tunnels: [],
    traffic: {},
    conns: {},
    frpc: {},
    domains: [],
    plans: catalogue(),
    notices: [],
    chart: [],
    gifts: gift_codes(),
  };
}
