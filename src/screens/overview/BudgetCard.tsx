// "流量预算": a gauge of the traffic left in percent, what remains of the total, and traffic packs.
import { Button, theme } from 'antd';
import { useId } from 'react';
import { useBrowserHandoff } from '../../dialogs/BrowserHandoff';
import { format_gb, type TrafficBudget } from '../../lib/format';
import { BlueGradient } from './BlueGradient';
import { useCountUp } from './use_count_up';

const R = 42;
const CIRCUMFERENCE = 2 * Math.PI * R;

function Gauge({ pct, level }: { pct: number; level: TrafficBudget['level'] }) {
  const id = useId();
  const { token } = theme.useToken();
  const shown = useCountUp(pct);
  const stroke = level === 'error' ? token.colorError : level === 'warning' ? token.colorWarning : `url(#${id})`;
  return (
    <div className="ov-gauge" role="meter" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(pct)} data-level={level}>
      <svg viewBox="0 0 100 100" aria-hidden="true">
        <BlueGradient id={id} diagonal />
        <circle cx="50" cy="50" r={R} className="ov-gauge-track" />
        <circle
          cx="50"
          cy="50"
          r={R}
          fill="none"
          stroke={stroke}
          strokeWidth={9}
          strokeLinecap={shown > 0.5 ? 'round' : 'butt'}
          strokeDasharray={`${(Math.min(100, Math.max(0, shown)) / 100) * CIRCUMFERENCE} ${CIRCUMFERENCE}`}
          transform="rotate(-90 50 50)"
        />
      </svg>
      <span className="ov-gauge-value">{Math.round(shown)}%</span>
    </div>
  );
}

export function BudgetCard({ budget }: { budget: TrafficBudget }) {
  const openHandoff = useBrowserHandoff();
  return (
    <section className="ov-card ov-budget" data-panel="budget">
      <header className="ov-card-head">
        <h2>流量预算</h2>
      </header>
      <div className="ov-budget-body">
        <Gauge pct={budget.pct} level={budget.level} />
        <div className="ov-budget-text">
          <span>剩余可用 {format_gb(budget.remain)}</span>
          <span className="ov-stat-label">总计 {format_gb(budget.total)}</span>
          <Button onClick={() => openHandoff('traffic')}>流量包</Button>
        </div>
      </div>
    </section>
  );
}
