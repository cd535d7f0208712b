// One tunnel as this machine sees it.
import { ScreenHeader } from '../../ui/ScreenHeader';

export function TunnelDetailScreen() {
  return (
    <div className="mx-screen" data-screen="tunnel-detail">
      <ScreenHeader title="隧道详情" />
    </div>
  );
}
