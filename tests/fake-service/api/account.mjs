// The account's own routes: its record, the daily check-in, gift codes, the overview's chart and
// notices, and the store's catalogue. Check-in rewards and redeemed codes change the account record.
import { DAY, GB, MB } from '../scenarios/parts.mjs';
import { bad, ok } from './envelope.mjs';

const CHECK_IN_REWARD = 512 * MB;

/** True when the account has a plan that is active now. */
export function has_active_plan(data, now) {
  const p = data.userInfo.plan_info;
  return Boolean(p && p.plan_status === 1 && Number(p.expire_date) > now);
}

function add_traffic(data, bytes) {
  const p = data.userInfo.plan_info;
  p.addon_traffic = Number(p.addon_traffic ?? 0) + bytes;
}

function grant(data, gift, now) {
  if (!gift.plan) return add_traffic(data, gift.traffic * GB);
  const p = data.userInfo.plan_info;
  const renewal = p.plan_name === gift.plan && Number(p.expire_date) > now;
  Object.assign(p, {
    plan_name: gift.plan,
    expire_date: (renewal ? Number(p.expire_date) : now) + gift.days * DAY,
    plan_status: 1,
    plan_traffic: gift.traffic * GB,
    used_traffic: renewal ? p.used_traffic : 0,
  });
}

const gift_of = (data, code) => (Object.hasOwn(data.gifts, code ?? '') ? data.gifts[code] : null);

export const routes = {
  'GET /user/userInfo': ({ data }) => ok(data.userInfo),
  'GET /user/dashChart': ({ data }) => ok(data.chart),
  'GET /user/dashData': ({ data }) => ok({ page_info: { notice: data.notices } }),
  'GET /user/planget': ({ data }) => ok(data.plans),
  'GET /user/checkIn': ({ data }) => {
    const p = data.userInfo.personal_info;
    if (p.check_in_status === 1) return bad('今日已签到');
    p.check_in_status = 1;
    add_traffic(data, CHECK_IN_REWARD);
    return ok(CHECK_IN_REWARD);
  },
  'GET /user/financial/giftCard': ({ data, q }) => {
    const gift = gift_of(data, q.get('card_number'));
    return gift ? ok({ card_type_name: gift.name }) : bad('兑换码无效');
  },
  'POST /user/financial/giftCard': ({ data, body, now }) => {
    const gift = gift_of(data, body.card_number);
    if (!gift) return bad('兑换码无效或已使用');
    delete data.gifts[body.card_number];
    grant(data, gift, now);
    return ok();
  },
};
