// The application's and the account's settings; it loads its own data.
import { ScreenHeader } from '../../ui/ScreenHeader';
import { UpdateCheckRow } from './UpdateCheckRow';

export function SettingsScreen() {
  return (
    <div className="mx-screen" data-screen="settings">
      <ScreenHeader title="设置" />
      <div className="mx-screen-body">
        <UpdateCheckRow />
      </div>
    </div>
  );
}
