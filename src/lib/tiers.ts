// Plan tiers and their badge pictures.

export type Tier = 'Nimbo' | 'Corvo' | 'Zenit';

export function plan_tier(name: string | null | undefined): Tier {
  const t = (name ?? '').toLowerCase();
  if (t.includes('zenit')) return 'Zenit';
  if (t.includes('corvo')) return 'Corvo';
  return 'Nimbo';
}

function badge_svg(from: string, to: string, letter: string): string {
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">` +
    `<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="${from}"/><stop offset="1" stop-color="${to}"/></linearGradient></defs>` +
    `<path d="M48 6l36 14v26c0 22-15 38-36 44C27 84 12 68 12 46V20z" fill="url(#g)"/>` +
    `<text x="48" y="60" font-family="Arial,sans-serif" font-size="36" font-weight="700" fill="#fff" text-anchor="middle">${letter}</text></svg>`;
  return `data:image/svg+xml;base64,${btoa(svg)}`;
}

export const TIER_BADGES: Record<Tier, string> = {
  Nimbo: badge_svg('#9aa7b8', '#5d6b7e', 'N'),
  Corvo: badge_svg('#49c8f6', '#1677ff', 'C'),
  Zenit: badge_svg('#ffcf5c', '#ff8a00', 'Z'),
};

export function tier_badge(name: string | null | undefined): string {
  return TIER_BADGES[plan_tier(name)];
}
