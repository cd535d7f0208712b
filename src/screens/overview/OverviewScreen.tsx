// The overview, the console's first screen after sign-in.
import { ScreenHeader } from '../../ui/ScreenHeader';

export function OverviewScreen() {
  return (
    <div className="mx-screen" data-screen="overview">
      <ScreenHeader title="首页" />
    </div>
  );
}
