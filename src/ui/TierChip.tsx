// A plan tier's name as a small chip, coloured by the tier the text names.
import { plan_tier } from '../lib/tiers';

export function TierChip({ label }: { label: string }) {
  const tier = plan_tier(label);
  return <span className={`mx-tier mx-tier-${tier.toLowerCase()}`}>{label || tier}</span>;
}
