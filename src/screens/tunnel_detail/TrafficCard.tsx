// Today's forwarded traffic and the last seven days.
import { split_bytes } from '../../lib/format';
import type { TunnelTrafficSeries } from '../../lib/view_models';
import { AnimatedNumber } from '../../ui/AnimatedNumber';
import { Sparkline } from '../../ui/Sparkline';

export function TrafficCard({ traffic }: { traffic: TunnelTrafficSeries }) {
  const today = split_bytes(traffic.today);
  const total = split_bytes(traffic.total);
  const drawable = traffic.total > 0 && traffic.series.length >= 2;
  return (
    <section className="td-card td-traffic" data-card="traffic">
      <div className="td-tr-block">
        <span className="td-label">今日转发</span>
        <div className="td-big">
          <AnimatedNumber value={today.num} />
          <small>{today.unit}</small>
        </div>
      </div>
      <div className="td-tr-block">
        <span className="td-label">近 7 日</span>
        <Sparkline series={drawable ? traffic.series : null} width={220} height={54} className="td-spark" />
      </div>
      <div className="td-tr-block">
        <span className="td-label">近 7 天累计</span>
        <div className="td-mid">
          {total.num}
          <small>{total.unit}</small>
        </div>
      </div>
    </section>
  );
}
