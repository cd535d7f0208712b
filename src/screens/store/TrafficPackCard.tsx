// One traffic pack: its size, price per GB and price, and the way to buy it in the browser.
import { Button } from 'antd';
import { Icon } from '../../ui/Icon';
import type { TrafficPackView } from './page_data';

export function TrafficPackCard({ pack, onBuy }: { pack: TrafficPackView; onBuy: () => void }) {
  return (
    <article className={pack.best ? 'mx-store-panel mx-pack-card best' : 'mx-store-panel mx-pack-card'} data-pack-id={pack.id}>
      {pack.tag && <span className="mx-pack-tag">{pack.tag}</span>}
      <div className="mx-pack-label">流量加油包</div>
      <div className="mx-pack-gb">{pack.gbText}</div>
      <div className="mx-pack-unit">{pack.unitText}</div>
      <div className="mx-pack-note">
        <Icon name="check" size={14} color="var(--mx-green)" />
        叠加到当前套餐 · 不过期
      </div>
      <div className="mx-pack-price">¥{pack.price}</div>
      <Button block type="primary" onClick={onBuy}>
        购买
        <Icon name="arrowUpRight" size={15} />
      </Button>
    </article>
  );
}
