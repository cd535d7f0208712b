// The console's frame: the handoff and update services, the sidebar, and the area where the
// current screen (or its loading spinner) shows.
import { useEffect } from 'react';
import { Outlet, useLoaderData, useNavigation } from 'react-router';
import { BrowserHandoffProvider } from '../../dialogs/BrowserHandoff';
import { UpdateProvider } from '../../dialogs/update/UpdateProvider';
import { useShownData } from '../../lib/shown_data';
import { autostart_tunnels_once } from '../../lib/tunnels/start';
import { DragStrip } from '../../ui/DragStrip';
import { CenterSpinner } from '../../ui/Spinner';
import { ConsoleSidebar } from './ConsoleSidebar';
import { CONSOLE_DATA_KEY, type ConsoleData } from './loader';

export function ConsoleLayout() {
  const navigation = useNavigation();
  useShownData(CONSOLE_DATA_KEY, useLoaderData() as ConsoleData);
  useEffect(() => {
    void autostart_tunnels_once();
  }, []);
  return (
    <BrowserHandoffProvider>
      <UpdateProvider>
        <div className="mx-console mx-win">
          <DragStrip />
          <div className="mx-console-body">
            <ConsoleSidebar />
            <main className="mx-main">{navigation.state === 'loading' ? <CenterSpinner /> : <Outlet />}</main>
          </div>
        </div>
      </UpdateProvider>
    </BrowserHandoffProvider>
  );
}
