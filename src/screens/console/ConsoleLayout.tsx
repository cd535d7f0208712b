// The console's frame: the handoff and update services, the sidebar, and the area where the
// current screen (or its loading spinner) shows. It retries the loads of stale data, whichever
// screen shows them, and marks kept data shown while their load runs.
import { useEffect } from 'react';
import { Outlet, useNavigation } from 'react-router';
import { BrowserHandoffProvider } from '../../dialogs/BrowserHandoff';
import { UpdateProvider } from '../../dialogs/update/UpdateProvider';
import { useKeptData } from '../../lib/hooks/use_kept_data';
import { useRetryStaleData } from '../../lib/hooks/use_retry_stale';
import { autostart_tunnels_once } from '../../lib/tunnels/start';
import { DragStrip } from '../../ui/DragStrip';
import { RefreshingMark } from '../../ui/RefreshingMark';
import { CenterSpinner } from '../../ui/Spinner';
import { ConsoleSidebar } from './ConsoleSidebar';
import { CONSOLE_DATA_KEY, type ConsoleData } from './loader';
import { ConsoleDataContext } from './use_account_summary';

export function ConsoleLayout() {
  const navigation = useNavigation();
  const data = useKeptData<ConsoleData>(CONSOLE_DATA_KEY);
  useRetryStaleData();
  useEffect(() => {
    void autostart_tunnels_once();
  }, []);
  return (
    <BrowserHandoffProvider>
      <UpdateProvider>
        <div className="mx-console mx-win">
          <DragStrip />
          <div className="mx-console-body">
            <ConsoleDataContext value={data}>
              <ConsoleSidebar />
              <main className="mx-main">
                {navigation.state === 'loading' ? <CenterSpinner /> : <Outlet />}
                <RefreshingMark />
              </main>
            </ConsoleDataContext>
          </div>
        </div>
      </UpdateProvider>
    </BrowserHandoffProvider>
  );
}
