// The login window: starts the browser sign-in and reports what the host sends back.
import { Button, Spin } from 'antd';
import { useCallback, useEffect, useRef, useState } from 'react';
import { API_BASE_URL, DASHBOARD_ROOT, DASHBOARD_URL } from '../../lib/api/config';
import { map_network_error } from '../../lib/api/client';
import { browser_failure_text, open_in_browser } from '../../lib/dashboard';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { inShell, type UnlistenFn } from '../../lib/host';
import { host, on_sso_error } from '../../lib/host/commands';
import { useIsDark } from '../../lib/theme';
import { toast } from '../../lib/toast';
import { DragStrip } from '../../ui/DragStrip';
import { Icon } from '../../ui/Icon';
import { Brand, Logo } from '../../ui/Logo';
import { Mascot } from '../../ui/Mascot';

type LoginState = 'intro' | 'loading' | 'waiting';

const SSO_ERRORS: Record<string, string> = {
  banned: '该账号已被封禁，请联系客服',
  conflict: '账号绑定冲突，请联系客服',
  rate_limited: '操作过于频繁，请稍后再试',
  state_mismatch: '登录校验失败，请重新登录',
  timeout: '登录超时，请重试',
};

export function sso_error_message(code: unknown): string {
  return (typeof code === 'string' && Object.hasOwn(SSO_ERRORS, code) && SSO_ERRORS[code]) || '登录失败，请重试';
}

export function LoginScreen() {
  const [state, setState] = useState<LoginState>('intro');
  const mounted = useRef(true);
  // Each sign-in attempt has its number; "back", a failure or an "sso-error" ends the attempt, so
  // a listener whose registration completes after that is removed at once.
  const attempt = useRef(0);
  const unlisten = useRef<UnlistenFn | null>(null);
  const starting = useBusyGuard();
  const dark = useIsDark();

  const end_attempt = useCallback(() => {
    attempt.current += 1;
    const fn = unlisten.current;
    unlisten.current = null;
    fn?.();
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      end_attempt();
      if (inShell()) host.sso_cancel().catch(() => {});
    };
  }, [end_attempt]);

  const begin = () =>
    starting.run(async () => {
      end_attempt();
      const mine = attempt.current;
      setState('loading');
      try {
        await host.sso_begin(DASHBOARD_URL, API_BASE_URL);
      } catch (e) {
        end_attempt();
        toast().error(map_network_error(e).message);
        if (mounted.current) setState('intro');
        return;
      }
      if (!mounted.current || mine !== attempt.current) return;
      setState('waiting');
      on_sso_error((payload) => {
        end_attempt();
        toast().error(sso_error_message(payload?.code));
        if (mounted.current) setState('intro');
      }).then(
        (fn) => {
          if (mounted.current && mine === attempt.current) unlisten.current = fn;
          else fn();
        },
        () => {},
      );
    });

  const back = () => {
    end_attempt();
    host.sso_cancel().catch(() => {});
    setState('intro');
  };

  const register = async () => {
    try {
      await open_in_browser(DASHBOARD_ROOT);
      toast().success('已在浏览器中打开官网');
    } catch {
      toast().error(browser_failure_text());
    }
  };

  return (
    <div className="mx-login mx-win" data-state={state}>
      <DragStrip />
      <div className="mx-login-glow" aria-hidden="true" />
      {state === 'intro' && (
        <div className="mx-login-intro">
          <div className="mx-login-top">
            <Brand size={36} />
            <h1 className="mx-login-title">欢迎回来</h1>
            <p className="mx-login-line">登录以继续，让连接如常。</p>
            <Button type="primary" size="large" block onClick={begin} className="mx-login-go">
              授权登录 <Icon name="arrowRight" size={16} />
            </Button>
            <p className="mx-login-foot">
              还没有账号？
              <button type="button" onClick={() => void register()}>
                免费注册
              </button>
            </p>
          </div>
          <Mascot dark={dark} />
        </div>
      )}
      {state === 'loading' && (
        <div className="mx-login-center">
          <Spin size="large" />
          <div className="mx-login-title-sm">正在打开浏览器…</div>
          <div className="mx-login-line">正在启动本地服务并唤起系统浏览器</div>
        </div>
      )}
      {state === 'waiting' && (
        <div className="mx-login-center">
          <button type="button" className="mx-login-back" aria-label="返回" onClick={back}>
            <Icon name="chevR" style={{ transform: 'scaleX(-1)' }} />
          </button>
          <div className="mx-login-orbit">
            <span className="mx-login-arc" />
            <Logo size={44} />
          </div>
          <div className="mx-login-title-sm">请在浏览器中完成登录</div>
          <div className="mx-login-line">已为你打开系统浏览器，登录成功后会自动返回客户端。</div>
          <Button onClick={() => host.sso_reopen().catch(() => {})}>重新打开浏览器</Button>
        </div>
      )}
    </div>
  );
}
