// Catalogue records for the store's tests, in the shapes the service sends.
import type { PlanRecord } from '../../lib/api/records';

export type Fee = number | string;
export const plan = (
  id: number,
  name: string,
  level: number,
  level_name: string,
  fee: Fee,
  discount: Fee = 0,
  more: Partial<PlanRecord> = {},
): PlanRecord => ({
  id,
  name,
  type: 2,
  plan_level: level,
  level_name,
  traffic: 100,
  bandwidth: 20,
  tunnel_limit: 8,
  tunnel_peer_port_limit: 10,
  simple_desc: '',
  tag: [],
  monthly_fee: fee,
  monthly_fee_discount: discount,
  ...more,
});
export const pack = (id: number, traffic: Fee, fee: Fee, discount: Fee = 0, tag: string[] = []): PlanRecord => ({
  id,
  name: `流量包 ${traffic}G`,
  type: 3,
  plan_level: 0,
  level_name: '',
  traffic,
  bandwidth: 0,
  tunnel_limit: 0,
  tunnel_peer_port_limit: 0,
  tag,
  monthly_fee: fee,
  monthly_fee_discount: discount,
});
