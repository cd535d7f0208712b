// The page's root: the login screen in the "login" window, the console router in "console", and
// the session hand-off between the two windows. The console's router, layout and screens (and the
// router library) load only in the console window, so the login window loads the login screen alone.
import { lazy, Suspense, useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { emitTo, inShell, listenOwnWindow, type UnlistenFn } from '../lib/host';
import { host } from '../lib/host/commands';
import {
  clear_session_expired, session_expired_flag, SESSION_EXPIRED, SESSION_LOGOUT, SESSION_RESTORED,
} from '../lib/session';
import { toast } from '../lib/toast';
import { current_window_label, switch_to_window } from '../lib/window';
import { ConsoleActionsContext, type ConsoleActions } from '../lib/console_actions';
import type { console_router } from './console_router';
import { LoginScreen } from '../screens/login/LoginScreen';
import { CenterSpinner } from '../ui/Spinner';

function keep_listeners(registrations: Promise<UnlistenFn>[], onAllReady?: () => void): () => void {
  let alive = true;
  const removers: UnlistenFn[] = [];
  Promise.all(
    registrations.map((p) =>
      p.then((fn) => {
        if (alive) removers.push(fn);
        else fn();
      }),
    ),
  ).then(
    () => {
      if (alive) onAllReady?.();
    },
    () => {},
  );
  return () => {
    alive = false;
    for (const fn of removers.splice(0)) fn();
  };
}

type ConsoleRouter = ReturnType<typeof console_router>;

/**
 * Runs the session guard and every loader of the current address again. This enters the same
 * address anew rather than revalidating: a route's error boundary lets go of its error only when
 * the address changes or when it renders a revalidation in progress, and React may fold a quick
 * revalidation's "loading" and "idle" states into one render, which would leave the console on
 * its error element (the window spinner) although the loaders succeeded.
 */
function reload_console(router: ConsoleRouter): void {
  const { pathname, search, hash } = router.state.location;
  void router.navigate({ pathname, search, hash }, { replace: true });
}

function reload_once_if_failed(router: ConsoleRouter): () => void {
  const settled = (st: ConsoleRouter['state']) => st.initialized && st.navigation.state === 'idle' && st.revalidation === 'idle';
  // Only the console root's own error (its session guard refused): a screen's error has its "重试".
  const act = (st: ConsoleRouter['state']) => {
    if (st.errors && Object.hasOwn(st.errors, 'console') && !session_expired_flag()) reload_console(router);
  };
  if (settled(router.state)) {
    act(router.state);
    return () => {};
  }
  const unsubscribe = router.subscribe((st) => {
    if (!settled(st)) return;
    unsubscribe();
    act(st);
  });
  return unsubscribe;
}

function ConsoleRoot({ router, children }: { router: ConsoleRouter; children: ReactNode }) {
  const handoff = useCallback(() => {
    void (async () => {
      await switch_to_window('login');
      emitTo('login', SESSION_EXPIRED).catch(() => {});
    })();
    reload_console(router);
  }, [router]);

  useEffect(() => {
    if (!inShell()) return;
    let stopWatching: (() => void) | undefined;
    const stopListening = keep_listeners(
      [
        listenOwnWindow(SESSION_EXPIRED, handoff),
        listenOwnWindow(SESSION_RESTORED, () => {
          clear_session_expired();
          reload_console(router);
        }),
      ],
      () => {
        if (session_expired_flag()) {
          handoff();
          return;
        }
        // A "session-restored" sent before these listeners existed is lost and nothing polls:
        // once the route has settled, reload once if it ended in its error state.
        stopWatching = reload_once_if_failed(router);
      },
    );
    return () => {
      stopListening();
      stopWatching?.();
    };
  }, [router, handoff]);

  const actions = useMemo<ConsoleActions>(
    () => ({
      async logout() {
        try {
          await host.logout();
        } catch (e) {
          console.error('logout failed', e);
          toast().error('退出登录失败，请重试');
          return;
        }
        await emitTo('login', SESSION_LOGOUT).catch(() => {});
        await switch_to_window('login');
        await emitTo('login', SESSION_LOGOUT).catch(() => {});
        reload_console(router);
      },
    }),
    [router],
  );

  return <ConsoleActionsContext.Provider value={actions}>{children}</ConsoleActionsContext.Provider>;
}

// The console's code, fetched when the console window first renders: its router (created here, once
// per page) and the router library.
const ConsoleWindow = lazy(async () => {
  const [{ console_router }, { RouterProvider }] = await Promise.all([import('./console_router'), import('react-router')]);
  const router = console_router();
  return {
    default: function ConsoleWindowLoaded() {
      return (
        <ConsoleRoot router={router}>
          <RouterProvider router={router} />
        </ConsoleRoot>
      );
    },
  };
});

function LoginRoot() {
  const [generation, setGeneration] = useState(0);
  useEffect(() => {
    if (!inShell()) return;
    return keep_listeners([
      listenOwnWindow(SESSION_EXPIRED, () => {
        toast().warning({ content: '登录已失效，请重新登录', key: 'session-expired' });
        setGeneration((g) => g + 1);
      }),
      listenOwnWindow(SESSION_LOGOUT, () => setGeneration((g) => g + 1)),
    ]);
  }, []);
  return <LoginScreen key={generation} />;
}

export function AppRoot() {
  if (current_window_label() !== 'console') return <LoginRoot />;
  return (
    <Suspense fallback={<CenterSpinner full />}>
      <ConsoleWindow />
    </Suspense>
  );
}
