// The service's catalogue and gift-card redemption.
import { ScreenHeader } from '../../ui/ScreenHeader';

export function StoreScreen() {
  return (
    <div className="mx-screen" data-screen="store">
      <ScreenHeader title="商店" />
    </div>
  );
}
