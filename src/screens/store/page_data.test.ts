import { describe, expect, test } from 'vitest';
import type { PlanRecord, UserInfo } from '../../lib/api/records';
import { TIER_BADGES } from '../../lib/tiers';
import { build_store_page, format_traffic_gb } from './page_data';
import { pack, plan } from './test_catalogue';

const DAY = 86_400_000;
const NOW = Date.UTC(2026, 0, 10);

const user = (plan_name: string, expire_date: number): UserInfo => ({ plan_info: { plan_name, expire_date, plan_status: 1 } });

test.each([
  [0, '0 GB'],
  [50, '50 GB'],
  [0.5, '0.5 GB'],
  [1023, '1023 GB'],
  [1024, '1 TB'],
  [1536, '1.5 TB'],
  [1500, '1.5 TB'],
  [2048, '2 TB'],
  [24576, '24 TB'],
  ['300', '300 GB'],
  [null, '0 GB'],
])('format_traffic_gb(%j) = %s', (n, text) => expect(format_traffic_gb(n)).toBe(text));

describe('tiers and plan order', () => {
  test('tiers by level, named by the first plan of their level; plans by level, then by the price shown', () => {
    const page = build_store_page(
      [
        plan(1, 'Corvo 年付版', 2, 'Corvo', 180, 150),
        plan(2, 'Corvo 标准版', 2, 'Corvo', 18, 15),
        pack(9, 100, 10),
        plan(3, 'Nimbo 入门版', 1, '', 6),
        plan(4, 'Nimbo 季付版', 1, 'Nimbo 季', 16, '15.00'),
        { ...plan(5, '内部记录', 1, 'Nimbo', 1), type: 1 },
        plan(6, 'Zenit 专业版', 3, 'Zenit', 58),
        plan(7, 'Zenit 企业版', 3, 'Zenit', 298, 298),
        plan(8, 'Zenit 年付版', 3, 'Zenit', 580),
      ],
      null,
      NOW,
    );
    expect(page.tiers).toEqual([
      { key: '1', label: 'Nimbo 入门版', badge: TIER_BADGES.Nimbo },
      { key: '2', label: 'Corvo', badge: TIER_BADGES.Corvo },
      { key: '3', label: 'Zenit', badge: TIER_BADGES.Zenit },
    ]);
    expect(page.defaultTierKey).toBe('1');
    expect(page.plans.map((p) => [p.tierKey, p.id, p.price])).toEqual([
      ['1', 3, '6'],
      ['1', 4, '15.00'],
      ['2', 2, '15'],
      ['2', 1, '150'],
      ['3', 6, '58'],
      ['3', 7, '298'],
      ['3', 8, '580'],
    ]);
  });

  test.each([
    ['an undiscounted plan by its fee, not as 0', [plan(8, '年付', 3, 'Zenit', 580), plan(7, '企业', 3, 'Zenit', 298, 298)], [7, 8]],
    ['a discounted plan by its discount', [plan(2, 'B', 2, 'Corvo', 26), plan(1, 'A', 2, 'Corvo', 30, 25)], [1, 2]],
    ['a discount above the fee does not count', [plan(1, 'A', 1, 'Nimbo', 30, 40), plan(2, 'B', 1, 'Nimbo', 28)], [2, 1]],
    ['prices as text, as numbers', [plan(1, 'A', 1, 'Nimbo', '100'), plan(2, 'B', 1, 'Nimbo', '9.90')], [2, 1]],
    [
      'equal prices keep the catalogue order',
      [plan(3, 'C', 1, 'Nimbo', 20, 10), plan(1, 'A', 1, 'Nimbo', 10), plan(2, 'B', 1, 'Nimbo', '10')],
      [3, 1, 2],
    ],
    ['the level before the price', [plan(1, 'Z', 3, 'Zenit', 1), plan(2, 'N', 1, 'Nimbo', 100)], [2, 1]],
  ])('plan order: %s', (_, records, ids) => {
    expect(build_store_page(records, null, NOW).plans.map((p) => p.id)).toEqual(ids);
  });

  test('no plan: no tier and an empty default tier key', () => {
    const page = build_store_page([pack(9, 100, 10)], null, NOW);
    expect([page.tiers, page.plans, page.defaultTierKey]).toEqual([[], [], '']);
  });
});

describe('plan cards', () => {
  test.each([
    ['a discount', 30, 25, true, '25', '30'],
    ['a discount as text', '30.00', '25.50', true, '25.50', '30.00'],
    ['the discount equal to the fee', 30, 30, false, '30', '30'],
    ['no discount', 30, 0, false, '30', '30'],
    ['a discount above the fee', 30, 40, false, '30', '30'],
    ['a discount without a fee', 0, 25, false, '0', '0'],
  ])('%s', (_, fee, discount, hasDiscount, price, orig) => {
    const [view] = build_store_page([plan(1, 'Corvo 标准版', 2, 'Corvo', fee, discount)], null, NOW).plans;
    expect({ hasDiscount: view.hasDiscount, price: view.price, orig: view.orig }).toEqual({ hasDiscount, price, orig });
  });

  test('figures with their units, the blurb, and missing figures as a dash', () => {
    const [full, bare] = build_store_page(
      [
        plan(1, 'Zenit 专业版', 3, 'Zenit', 58, 0, {
          traffic: 2048,
          bandwidth: 100,
          tunnel_limit: 30,
          tunnel_peer_port_limit: 30,
          simple_desc: '团队',
        }),
        { id: 2, name: 'X', type: 2, plan_level: 3, level_name: 'Zenit', monthly_fee: 60 } as PlanRecord,
      ],
      null,
      NOW,
    ).plans;
    expect(full).toMatchObject({
      traffic: '2 TB',
      speed: '100 Mbps',
      tunnels: '30 条',
      ports: '30 个/隧道',
      blurb: '团队',
      badge: TIER_BADGES.Zenit,
    });
    expect(bare).toMatchObject({ traffic: '0 GB', speed: '—', tunnels: '—', ports: '—', blurb: '' });
  });
});

describe('current plan', () => {
  const catalogue = [plan(1, 'Corvo 标准版', 2, 'Corvo', 18), plan(2, 'Zenit 专业版', 3, 'Zenit', 58)];
  test.each([
    ['an active plan', user('Corvo 标准版', NOW + 40 * DAY), { known: true, hasPlan: true, planName: 'Corvo 标准版', daysLeft: 40 }, [1]],
    ['an expired plan', user('Corvo 标准版', NOW - DAY), { known: true, hasPlan: true, planName: 'Corvo 标准版', daysLeft: 0 }, [1]],
    ['never a plan', user('', 0), { known: true, hasPlan: false, planName: '', daysLeft: 0 }, []],
    ['a name but no expiry', user('Zenit 专业版', 0), { known: true, hasPlan: false, planName: '', daysLeft: 0 }, []],
    ['no plan record', {} as UserInfo, { known: true, hasPlan: false, planName: '', daysLeft: 0 }, []],
    // The account could not be read: nothing is claimed about its plan.
    ['no account', null, { known: false, hasPlan: false, planName: '', daysLeft: 0 }, []],
  ])('%s', (_, info, current, currentIds) => {
    const page = build_store_page(catalogue, info, NOW);
    expect(page.current).toEqual(current);
    expect(page.plans.filter((p) => p.current).map((p) => p.id)).toEqual(currentIds);
  });
});

describe('traffic packs', () => {
  const shown = (records: PlanRecord[]) =>
    build_store_page(records, null, NOW).packs.map((p) => [p.id, p.gbText, p.price, p.unitText, p.tag, p.best]);

  test('100, 300 and 2048 GB at 10, 24 and 120: sorted by traffic, the 2 TB pack is best', () => {
    expect(shown([pack(11, 2048, 120, 0, ['超值']), pack(9, 100, 10), pack(10, 300, 24, 0, ['热卖', '限时'])])).toEqual([
      [9, '100 GB', 10, '约 ¥0.10 / GB', null, false],
      [10, '300 GB', 24, '约 ¥0.08 / GB', '热卖', false],
      [11, '2 TB', 120, '约 ¥0.06 / GB', '超值', true],
    ]);
  });

  test.each([
    ['equal lowest unit prices: the smaller pack', [pack(2, 200, 20), pack(1, 100, 10), pack(3, 50, 8)], [1]],
    ['a cheaper pack later wins; a dearer one later does not', [pack(1, 100, 10), pack(2, 200, 16), pack(3, 400, 40)], [2]],
    ['the discount is the price when there is one', [pack(1, 100, 10, 5), pack(2, 200, 16)], [1]],
    ['packs without traffic are never best', [pack(1, 0, 1), pack(2, 100, 50)], [2]],
    ['no pack with traffic: none is best', [pack(1, 0, 10), pack(2, '', 5)], []],
    ['the first pack alone is best', [pack(1, 100, 10)], [1]],
  ])('%s', (_, records, bestIds) => {
    const packs = build_store_page(records, null, NOW).packs;
    expect(packs.filter((p) => p.best).map((p) => p.id)).toEqual(bestIds);
  });

  test.each([
    ['a list of tags: the first', ['热卖', '限时'], '热卖'],
    ['one tag as a text: all of it', '年度最大优惠·超大容量流量包', '年度最大优惠·超大容量流量包'],
    ['an empty list', [], null],
    ['an empty text', '', null],
    ['blank text', '  ', null],
    ['no tag', undefined, null],
    ['a list whose first tag is no text', [42, '热卖'], null],
    ['a number', 7, null],
  ])('pack tag: %s', (_, tag, shown) => {
    const [view] = build_store_page([{ ...pack(1, 100, 10), tag: tag as never }], null, NOW).packs;
    expect(view.tag).toBe(shown);
  });

  test('a pack without traffic has no unit text; equal traffic keeps the catalogue order', () => {
    expect(shown([pack(1, 100, 12), pack(2, 0, 3), pack(3, 100, 10)]).map(([id, , , unit]) => [id, unit])).toEqual([
      [2, ''],
      [1, '约 ¥0.12 / GB'],
      [3, '约 ¥0.10 / GB'],
    ]);
  });
});
