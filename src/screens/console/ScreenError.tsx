// The error element of every console screen: shown in the content pane, beside the sidebar, when
// the screen fails to render or its data cannot be loaded. "重试" enters the same address again,
// which runs its loaders and renders the screen afresh.
import { Button } from 'antd';
import { useEffect } from 'react';
import { useLocation, useNavigate, useRouteError } from 'react-router';
import { Icon } from '../../ui/Icon';

export function ScreenError() {
  const error = useRouteError();
  const { pathname, search, hash } = useLocation();
  const navigate = useNavigate();
  useEffect(() => {
    console.error('screen failed', error);
  }, [error]);
  return (
    <div className="mx-screen-error" data-testid="screen-error">
      <Icon name="info" size={36} color="var(--mx-sub)" />
      <div className="mx-screen-error-title">页面加载失败</div>
      <Button onClick={() => navigate({ pathname, search, hash }, { replace: true })}>重试</Button>
    </div>
  );
}
