// The tunnel list.
import { ScreenHeader } from '../../ui/ScreenHeader';

export function TunnelListScreen() {
  return (
    <div className="mx-screen" data-screen="tunnels">
      <ScreenHeader title="隧道" />
    </div>
  );
}
