// A page that opens the tunnel dialogs one at a time, for the browser tests: the dialogs talk to the
// development service through the mocked host bridge as in the console. window.__open(name, props)
// opens one ("add", "edit", "migrate", "rename", "delete"); window.__events lists the opener's
// callbacks as they are called ("done", "close"). The theme follows local storage "mx-theme".
import { StrictMode, useEffect, useState, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../src/styles/fonts.css';
import '../../../src/styles/global.css';
import { DeleteTunnelDialog, MigrateNodeDialog, PortMappingDialog, RenameTunnelDialog } from '../../../src/dialogs/tunnel';
import { start_theme } from '../../../src/lib/theme';
import { ThemedRoot } from '../../../src/root/ThemedRoot';

start_theme();

declare global {
  interface Window {
    __open(name: string, props: Record<string, unknown>): void;
    __events: string[];
  }
}

window.__events = [];

const DIALOGS = {
  add: PortMappingDialog,
  edit: PortMappingDialog,
  migrate: MigrateNodeDialog,
  rename: RenameTunnelDialog,
  delete: DeleteTunnelDialog,
};

function Opener() {
  const [shown, setShown] = useState<{ name: keyof typeof DIALOGS; props: Record<string, unknown>; open: boolean } | null>(null);
  useEffect(() => {
    window.__open = (name, props) => setShown({ name: name as keyof typeof DIALOGS, props, open: true });
  }, []);
  if (!shown) return <div data-ready="true" />;
  const Dialog = DIALOGS[shown.name] as (p: Record<string, unknown>) => ReactNode;
  return (
    <div data-ready="true" data-dialog={shown.name} data-open={shown.open}>
      <Dialog
        {...shown.props}
        open={shown.open}
        onClose={() => {
          window.__events.push('close');
          setShown((s) => s && { ...s, open: false });
        }}
        onDone={() => window.__events.push('done')}
      />
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemedRoot>
      <div className="mx-win" style={{ height: '100%', background: 'var(--mx-bg)' }}>
        <Opener />
      </div>
    </ThemedRoot>
  </StrictMode>,
);
