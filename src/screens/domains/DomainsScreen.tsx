// The account's root domains.
import { ScreenHeader } from '../../ui/ScreenHeader';

export function DomainsScreen() {
  return (
    <div className="mx-screen" data-screen="domains">
      <ScreenHeader title="域名" />
    </div>
  );
}
