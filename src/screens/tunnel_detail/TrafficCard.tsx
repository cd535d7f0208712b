// Today's forwarded traffic and the last seven days; "—" when the traffic could not be loaded.
import { split_bytes } from '../../lib/format';
import type { TunnelTrafficSeries } from '../../lib/view_models';
import { AnimatedNumber } from '../../ui/AnimatedNumber';
import { Sparkline } from '../../ui/Sparkline';

export function TrafficCard({ traffic, failed = false }: { traffic: TunnelTrafficSeries; failed?: boolean }) {
  const today = split_bytes(traffic.today);
  const total = split_bytes(traffic.total);
  const drawable = !failed && traffic.total > 0 && traffic.series.length >= 2;
  return (
    <section className="td-card td-traffic" data-card="traffic">
      <div className="td-tr-block">
        <span className="td-label">今日转发</span>
        <div className="td-big">
          {failed ? '—' : <AnimatedNumber value={today.num} />}
          {!failed && <small>{today.unit}</small>}
        </div>
      </div>
      <div className="td-tr-block">
        <span className="td-label">近 7 日</span>
        <Sparkline series={drawable ? traffic.series : null} width={220} height={54} className="td-spark" />
      </div>
      <div className="td-tr-block">
        <span className="td-label">近 7 天累计</span>
        <div className="td-mid">
          {failed ? '—' : total.num}
          {!failed && <small>{total.unit}</small>}
        </div>
      </div>
    </section>
  );
}
