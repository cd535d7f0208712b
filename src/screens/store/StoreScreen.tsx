// The service's catalogue: plans by tier and traffic packs, bought in the browser, and the
// redemption of gift cards and codes.
import { useState } from 'react';
import { useBrowserHandoff } from '../../dialogs/BrowserHandoff';
import type { PartialData } from '../../lib/api/load';
import { useKeptData } from '../../lib/hooks/use_kept_data';
import { ScreenHeader } from '../../ui/ScreenHeader';
import { SegmentedControl } from '../../ui/SegmentedControl';
import { StaleNotice } from '../../ui/StaleNotice';
import { Dot } from '../../ui/StatusDot';
import { STORE_DATA_KEY } from './loader';
import type { StorePageData } from './page_data';
import { RedeemCodeBox } from './RedeemCodeBox';
import { StorePlanCard } from './StorePlanCard';
import { TrafficPackCard } from './TrafficPackCard';
import './store.css';

type Tab = 'plans' | 'packs';
const TABS = [
  { value: 'plans' as const, label: '套餐订阅' },
  { value: 'packs' as const, label: '流量包' },
];

export function StoreScreen() {
  const data = useKeptData<StorePageData & PartialData>(STORE_DATA_KEY);
  const { tiers, plans, packs, current, defaultTierKey } = data;
  const [tab, setTab] = useState<Tab>('plans');
  const [picked, setTier] = useState(defaultTierKey);
  // The tier picked while it is still offered; else (none picked yet, a first load that failed, a
  // tier gone after a refresh) the first tier of the plans that have arrived.
  const tier = tiers.some((t) => t.key === picked) ? picked : defaultTierKey;
  const handoff = useBrowserHandoff();

  return (
    <div className="mx-screen" data-screen="store">
      <ScreenHeader title="商店" right={<SegmentedControl options={TABS} value={tab} onChange={setTab} />} />
      <div className="mx-screen-body">
        <StaleNotice />
        <div className="mx-store-panel mx-store-bar">
          <span className="mx-store-current" data-testid="store-current">
            <Dot color={current.known ? 'var(--mx-green)' : 'var(--mx-faint)'} />
            {!current.known ? (
              <span>
                当前订阅 <b>—</b>
              </span>
            ) : current.hasPlan ? (
              <span>
                当前订阅 <b>{current.planName}</b> · 剩余 {current.daysLeft} 天
              </span>
            ) : (
              <span>当前未订阅套餐</span>
            )}
          </span>
          {tab === 'plans' && tiers.length > 0 && (
            <div className="mx-store-tiers" role="group" aria-label="套餐等级">
              {tiers.map((t) => (
                <button
                  key={t.key}
                  type="button"
                  className={t.key === tier ? 'mx-store-tier on' : 'mx-store-tier'}
                  aria-pressed={t.key === tier}
                  onClick={() => setTier(t.key)}
                >
                  <img src={t.badge} alt="" />
                  <span className="mx-store-tier-name">{t.label}</span>
                </button>
              ))}
            </div>
          )}
        </div>
        {tab === 'plans' ? (
          <div className="mx-store-grid" data-testid="store-plans">
            {plans
              .filter((p) => p.tierKey === tier)
              .map((p) => (
                <StorePlanCard key={p.id} plan={p} onSubscribe={() => handoff('order')} />
              ))}
          </div>
        ) : (
          <div className="mx-store-grid" data-testid="store-packs">
            {packs.map((p) => (
              <TrafficPackCard key={p.id} pack={p} onBuy={() => handoff('traffic')} />
            ))}
          </div>
        )}
        <RedeemCodeBox />
      </div>
    </div>
  );
}
