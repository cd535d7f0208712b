// The store's view of the catalogue: plan tiers, plans and traffic packs in the order shown, the
// best-value pack, and the account's current plan.
import type { PlanRecord, UserInfo } from '../../lib/api/records';
import { days_left, to_amount } from '../../lib/format';
import { tier_badge } from '../../lib/tiers';

const PLAN_TYPE = 2;
const PACK_TYPE = 3;

export interface CurrentPlanView {
  /** false when the account's record could not be read: no plan is claimed or denied. */
  known: boolean;
  hasPlan: boolean;
  planName: string;
  daysLeft: number;
}

export interface StoreTier {
  key: string;
  label: string;
  badge: string;
}

export interface StorePlanView {
  id: number;
  tierKey: string;
  badge: string;
  name: string;
  hasDiscount: boolean;
  price: string;
  orig: string;
  traffic: string;
  speed: string;
  tunnels: string;
  ports: string;
  blurb: string;
  current: boolean;
}

export interface TrafficPackView {
  id: number;
  price: number;
  gbText: string;
  unitText: string;
  tag: string | null;
  best: boolean;
}

export interface StorePageData {
  tiers: StoreTier[];
  plans: StorePlanView[];
  packs: TrafficPackView[];
  current: CurrentPlanView;
  defaultTierKey: string;
}

/** Traffic in GB as shown: whole or one-decimal TB from 1024 GB on, else GB. */
export function format_traffic_gb(value: unknown): string {
  const n = to_amount(value);
  if (n >= 1024) {
    const tb = n / 1024;
    return `${Number.isInteger(tb) ? tb : tb.toFixed(1)} TB`;
  }
  return `${n} GB`;
}

const missing = (v: unknown) => v === undefined || v === null || v === '';
/** A figure with its unit, or "—" when the service left the figure out. */
const with_unit = (v: unknown, unit: string) => (missing(v) ? '—' : `${v}${unit}`);
const as_text = (v: unknown) => (missing(v) ? '—' : String(v));

export function to_current_plan(user: UserInfo | null, now: number): CurrentPlanView {
  const plan = user?.plan_info;
  const hasPlan = Boolean(plan && Number(plan.expire_date) > 0);
  return {
    known: user !== null,
    hasPlan,
    planName: hasPlan ? (plan?.plan_name ?? '') : '',
    daysLeft: plan ? days_left(plan.expire_date, now) : 0,
  };
}

/** The tier key of a plan's level. */
const level_key = (p: PlanRecord) => String(p.plan_level ?? '');

/** The plan's card, and the monthly price it shows as a number (the discount when there is one). */
function to_plan_view(p: PlanRecord, current: CurrentPlanView): { view: StorePlanView; amount: number } {
  const d = to_amount(p.monthly_fee_discount);
  const f = to_amount(p.monthly_fee);
  const hasDiscount = d > 0 && f > 0 && d < f;
  const view: StorePlanView = {
    id: p.id,
    tierKey: level_key(p),
    badge: tier_badge(p.level_name),
    name: p.name,
    hasDiscount,
    price: as_text(hasDiscount ? p.monthly_fee_discount : p.monthly_fee),
    orig: as_text(p.monthly_fee),
    traffic: format_traffic_gb(p.traffic),
    speed: with_unit(p.bandwidth, ' Mbps'),
    tunnels: with_unit(p.tunnel_limit, ' 条'),
    ports: with_unit(p.tunnel_peer_port_limit, ' 个/隧道'),
    blurb: p.simple_desc ?? '',
    current: current.planName !== '' && current.planName === p.name,
  };
  return { view, amount: hasDiscount ? d : f };
}

/** One tier per plan level, named after the level's first plan in catalogue order; by level. */
function to_tiers(plans: PlanRecord[]): StoreTier[] {
  const firsts = new Map<string, PlanRecord>();
  for (const p of plans) if (!firsts.has(level_key(p))) firsts.set(level_key(p), p);
  return [...firsts.values()]
    .sort((a, b) => (a.plan_level ?? 0) - (b.plan_level ?? 0))
    .map((p) => ({ key: level_key(p), label: p.level_name || p.name, badge: tier_badge(p.level_name) }));
}

/** A pack's tag: the first of a list of tags, or a single tag sent as a text; none when empty. */
export function pack_tag(tag: unknown): string | null {
  const first: unknown = Array.isArray(tag) ? tag[0] : tag;
  return typeof first === 'string' && first.trim() !== '' ? first : null;
}

function to_packs(records: PlanRecord[]): TrafficPackView[] {
  const sorted = [...records].sort((a, b) => to_amount(a.traffic) - to_amount(b.traffic));
  const packs = sorted.map((r): TrafficPackView => {
    const gb = to_amount(r.traffic);
    const price = to_amount(r.monthly_fee_discount) || to_amount(r.monthly_fee);
    return {
      id: r.id,
      price,
      gbText: format_traffic_gb(gb),
      unitText: gb > 0 ? `约 ¥${(price / gb).toFixed(2)} / GB` : '',
      tag: pack_tag(r.tag),
      best: false,
    };
  });
  // The lowest price per GB by a running strict minimum: of equal ones the smaller pack stays,
  // and without any pack that has traffic none is best.
  let best = -1;
  let lowest = Infinity;
  sorted.forEach((r, i) => {
    const gb = to_amount(r.traffic);
    const unit = gb > 0 ? packs[i].price / gb : Infinity;
    if (unit < lowest) [best, lowest] = [i, unit];
  });
  if (best >= 0) packs[best].best = true;
  return packs;
}

export function build_store_page(catalogue: PlanRecord[], user: UserInfo | null, now: number): StorePageData {
  const current = to_current_plan(user, now);
  const plans = catalogue.filter((r) => r.type === PLAN_TYPE);
  const tiers = to_tiers(plans);
  // By level, then by the price each card shows; equal ones keep the catalogue order.
  const views = plans.map((p) => ({ level: p.plan_level ?? 0, ...to_plan_view(p, current) }));
  views.sort((a, b) => a.level - b.level || a.amount - b.amount);
  return {
    tiers,
    plans: views.map((v) => v.view),
    packs: to_packs(catalogue.filter((r) => r.type === PACK_TYPE)),
    current,
    defaultTierKey: tiers[0]?.key ?? '',
  };
}
