// Background update checks for the console, and the update state every screen can read.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { CHECK_TICK_MS, FIRST_CHECK_DELAY_MS, next_due_after_failure, next_due_after_success } from '../../lib/update/schedule';
import { check_for_update, type PendingUpdate } from '../../lib/update/updater';
import { UpdateDialog } from './UpdateDialog';

export type CheckResult = 'found' | 'latest' | 'error';

export interface UpdateState {
  pending: PendingUpdate | null;
  hasUpdate: boolean;
  checkNow(): Promise<CheckResult>;
  openModal(): void;
}

const UpdateContext = createContext<UpdateState | null>(null);

export function useUpdate(): UpdateState {
  const value = useContext(UpdateContext);
  if (!value) throw new Error('useUpdate 必须在 UpdateProvider 内使用');
  return value;
}

export function UpdateProvider({ children }: { children: ReactNode }) {
  const [pending, setPending] = useState<PendingUpdate | null>(null);
  const [modal, setModal] = useState(false);
  const mounted = useRef(true);
  const nextDue = useRef(0);
  const running = useRef(false);
  const current = useRef<PendingUpdate | null>(null);
  // Set once the dialog has gone past "confirm": the update being installed is kept, whatever a
  // later check finds, until the dialog is closed.
  const committed = useRef(false);

  const replace_pending = useCallback((next: PendingUpdate | null) => {
    if (committed.current) {
      if (next !== current.current) next?.close();
      return;
    }
    current.current?.close();
    current.current = next;
    setPending(next);
  }, []);

  const check = useCallback(async (): Promise<CheckResult> => {
    running.current = true;
    try {
      const found = await check_for_update();
      if (mounted.current) replace_pending(found);
      else found?.close();
      nextDue.current = next_due_after_success(Date.now());
      return found ? 'found' : 'latest';
    } catch (e) {
      console.warn('update check failed', e);
      nextDue.current = next_due_after_failure(Date.now());
      return 'error';
    } finally {
      running.current = false;
    }
  }, [replace_pending]);

  useEffect(() => {
    mounted.current = true;
    const tick = () => {
      if (!mounted.current || running.current || Date.now() < nextDue.current) return;
      void check();
    };
    const first = setTimeout(tick, FIRST_CHECK_DELAY_MS);
    const every = setInterval(tick, CHECK_TICK_MS);
    return () => {
      mounted.current = false;
      current.current?.close();
      current.current = null;
      clearTimeout(first);
      clearInterval(every);
    };
  }, [check]);

  const value = useMemo<UpdateState>(
    () => ({ pending, hasUpdate: pending !== null, checkNow: check, openModal: () => setModal(true) }),
    [pending, check],
  );

  return (
    <UpdateContext.Provider value={value}>
      {children}
      {pending && (
        <UpdateDialog
          open={modal}
          update={pending}
          onCommit={(on) => {
            committed.current = on;
          }}
          onClose={() => setModal(false)}
        />
      )}
    </UpdateContext.Provider>
  );
}
