// Screens that later work fills in; each names itself and shows what its loader brought.
import type { ReactNode } from 'react';
import { useLoaderData } from 'react-router';
import { UpdateCheckRow } from './UpdateCheckRow';
import { ScreenHeader } from '../ui/ScreenHeader';

function Placeholder({ title, testId, children }: { title: string; testId: string; children?: ReactNode }) {
  const data = useLoaderData() as unknown;
  return (
    <div className="mx-screen" data-screen={testId}>
      <ScreenHeader title={title} />
      <div className="mx-screen-body" data-loaded={data === undefined ? 'no' : 'yes'}>
        {children}
      </div>
    </div>
  );
}

export const OverviewScreen = () => <Placeholder title="首页" testId="overview" />;
export const TunnelListScreen = () => <Placeholder title="隧道" testId="tunnels" />;
export const TunnelDetailScreen = () => <Placeholder title="隧道详情" testId="tunnel-detail" />;
export const DomainsScreen = () => <Placeholder title="域名" testId="domains" />;
export const StoreScreen = () => <Placeholder title="商店" testId="store" />;
export const SettingsScreen = () => (
  <Placeholder title="设置" testId="settings">
    <UpdateCheckRow />
  </Placeholder>
);
