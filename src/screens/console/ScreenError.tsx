// The error element of every console screen: shown in the content pane, beside the sidebar, when
// the screen fails to render or its data cannot be loaded, with what failed: the service could not
// be reached, or it answered with an error. "重试" enters the same address again, which runs its
// loaders and renders the screen afresh. Under it, the tunnels running here with their stop buttons.
import { Button } from 'antd';
import { useContext, useEffect, useRef } from 'react';
import { UNSAFE_DataRouterStateContext, UNSAFE_RouteContext, useLocation, useNavigate, useRouteError } from 'react-router';
import { load_failure_text } from '../../lib/api/failure_text';
import { Icon } from '../../ui/Icon';
import { LocalTunnels } from './LocalTunnels';

export function ScreenError() {
  const error = useRouteError();
  const { pathname, search, hash } = useLocation();
  const navigate = useNavigate();
  const recovered = useLoaderRecovered(error);
  const why = load_failure_text(error);
  useEffect(() => {
    console.error('screen failed', error);
  }, [error]);
  useEffect(() => {
    if (recovered) void navigate({ pathname, search, hash }, { replace: true });
  }, [recovered, navigate, pathname, search, hash]);
  return (
    <div className="mx-screen-error" data-testid="screen-error">
      <Icon name="info" size={36} color="var(--mx-sub)" />
      <div className="mx-screen-error-title">页面加载失败</div>
      {why && (
        <div className="mx-screen-error-why">
          <bdi>{why}</bdi>
        </div>
      )}
      <Button onClick={() => navigate({ pathname, search, hash }, { replace: true })}>重试</Button>
      <LocalTunnels />
    </div>
  );
}

/**
 * True when the error shown came from this screen's loader and a later load of the screen (a
 * refresh started elsewhere, such as the account menu's) has since succeeded. The router's error
 * boundary forgets a loader's error only when it sees the address change or a revalidation start
 * and end; when the router's "loading" and "loaded" states reach React in one render it keeps the
 * old error although the router holds the screen's data. Entering the address again clears it.
 */
function useLoaderRecovered(error: unknown): boolean {
  const state = useContext(UNSAFE_DataRouterStateContext);
  const routeId = useContext(UNSAFE_RouteContext).matches.at(-1)?.route.id;
  const fromLoader = useRef(routeId !== undefined && state?.errors?.[routeId] === error);
  if (!fromLoader.current || !state || routeId === undefined) return false;
  const idle = state.navigation.state === 'idle' && state.revalidation === 'idle';
  return idle && state.errors?.[routeId] === undefined && state.loaderData[routeId] !== undefined;
}
