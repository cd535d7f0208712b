// The overview, the console's first screen after sign-in: greeting, core component state, check-in
// and messages in the header; the live link of the running tunnels with the week's traffic; the
// tunnels and nodes; the subscription and the traffic budget.
import { Badge } from 'antd';
import { useMemo, useState } from 'react';
import { has_failed_parts } from '../../lib/api/load';
import { useFrpcAvailable } from '../../lib/hooks/use_frpc_available';
import { useKeptData } from '../../lib/hooks/use_kept_data';
import { usePendingRestarts } from '../../lib/tunnels/pending_restart';
import { useTunnelStatusMap } from '../../lib/tunnels/status_store';
import { Icon } from '../../ui/Icon';
import { ScreenHeader } from '../../ui/ScreenHeader';
import { StaleNotice } from '../../ui/StaleNotice';
import { Dot } from '../../ui/StatusDot';
import { Tip } from '../../ui/Tip';
import { BudgetCard } from './BudgetCard';
import { CheckInButton } from './CheckInButton';
import { connected_nodes } from './connected_nodes';
import { LiveLinkPanel } from './LiveLinkPanel';
import { OVERVIEW_DATA_KEY, type OverviewPageData } from './loader';
import { MessageCenterDrawer } from './MessageCenterDrawer';
import { NodesTunnelsCard } from './NodesTunnelsCard';
import { useNoticeReadStore } from './notice_read_store';
import { SubscriptionCard } from './SubscriptionCard';
import { header_subtitle, overview_counts } from './summary';
import './overview.css';

/** The core component's state; then whether every call of the screen's data succeeded. */
function StatusPill({ available, degraded }: { available: boolean | undefined; degraded: boolean }) {
  if (available === false) {
    return (
      <span className="ov-pill fault">
        <Dot color="var(--mx-red)" />
        核心组件缺失
      </span>
    );
  }
  if (degraded) {
    return (
      <span className="ov-pill warn">
        <Dot color="var(--mx-amber)" />
        部分服务异常
      </span>
    );
  }
  return (
    <span className="ov-pill">
      <Dot color="var(--mx-green)" pulse />
      全部服务正常
    </span>
  );
}

export function OverviewScreen() {
  const data = useKeptData<OverviewPageData>(OVERVIEW_DATA_KEY);
  const nodesFailed = data.failed.includes('nodes');
  const local = useTunnelStatusMap();
  const available = useFrpcAvailable();
  const reads = useNoticeReadStore(data.messages);
  const [messagesOpen, setMessagesOpen] = useState(false);
  const counts = useMemo(() => overview_counts(data.nodes, data.tunnels, local), [data.nodes, data.tunnels, local]);
  const pending = usePendingRestarts();
  const connected = useMemo(() => connected_nodes(data.nodes, data.tunnels, local, pending), [data.nodes, data.tunnels, local, pending]);

  return (
    <div className="mx-screen" data-screen="overview">
      <ScreenHeader
        title={data.account.greetingText}
        sub={header_subtitle(data.tunnels.length, counts, nodesFailed)}
        right={
          <div className="ov-head-actions">
            <StatusPill available={available} degraded={has_failed_parts(data)} />
            <CheckInButton checkedIn={data.account.checkedIn} />
            <Tip title="消息中心">
              <button type="button" className="ov-hbtn" aria-label="消息" onClick={() => setMessagesOpen(true)}>
                <Badge count={reads.unreadCount} overflowCount={99} size="small" offset={[4, -4]}>
                  <Icon name="bell" size={17} />
                </Badge>
              </button>
            </Tip>
          </div>
        }
      />
      <div className="mx-screen-body ov-body">
        <StaleNotice />
        <LiveLinkPanel
          connected={connected}
          traffic={data.traffic}
          counts={counts}
          nodeCount={data.nodes.length}
          tunnelCount={data.tunnels.length}
          nodesFailed={nodesFailed}
          chartFailed={data.failed.includes('chart')}
        />
        <div className="ov-grid">
          <NodesTunnelsCard
            tunnels={data.tunnels}
            nodes={data.nodes}
            local={local}
            pending={pending}
            counts={counts}
            nodesFailed={nodesFailed}
          />
          <div className="ov-side">
            <SubscriptionCard plan={data.plan} />
            <BudgetCard budget={data.budget} />
          </div>
        </div>
      </div>
      <MessageCenterDrawer
        open={messagesOpen}
        onClose={() => setMessagesOpen(false)}
        messages={data.messages}
        reads={reads}
        failed={data.failed.includes('notices')}
      />
    </div>
  );
}
