// One subscription plan: price, figures, and the way to subscribe in the browser.
import { Button } from 'antd';
import { Icon } from '../../ui/Icon';
import type { StorePlanView } from './page_data';

const ROWS = [
  ['流量', 'traffic'],
  ['限速', 'speed'],
  ['隧道', 'tunnels'],
  ['端口', 'ports'],
] as const;

export function StorePlanCard({ plan, onSubscribe }: { plan: StorePlanView; onSubscribe: () => void }) {
  return (
    <article className={plan.current ? 'mx-store-panel mx-plan-card current' : 'mx-store-panel mx-plan-card'} data-plan-id={plan.id}>
      <header className="mx-plan-head">
        <span className="mx-plan-name">{plan.name}</span>
        <img className="mx-plan-badge" src={plan.badge} alt="" />
      </header>
      <div className="mx-plan-price">
        <span className="mx-plan-yen">¥</span>
        <b>{plan.price}</b>
        <span className="mx-plan-per">/月</span>
        {plan.hasDiscount && <s className="mx-plan-orig">¥{plan.orig}</s>}
      </div>
      {plan.blurb && <div className="mx-plan-blurb">{plan.blurb}</div>}
      <dl className="mx-plan-rows">
        {ROWS.map(([label, key]) => (
          <div key={key}>
            <dt>{label}</dt>
            <dd>{plan[key]}</dd>
          </div>
        ))}
      </dl>
      {plan.current ? (
        <Button block disabled>
          当前方案
        </Button>
      ) : (
        <Button block type="primary" onClick={onSubscribe}>
          订阅
          <Icon name="arrowUpRight" size={15} />
        </Button>
      )}
    </article>
  );
}
