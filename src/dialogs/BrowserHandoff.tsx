// Sends the user to the dashboard for purchases and verification, then refreshes the console.
import { Button, Modal } from 'antd';
import { createContext, useCallback, useContext, useState, type ReactNode } from 'react';
import { browser_failure_text, dashboard_address, open_in_browser } from '../lib/dashboard';
import { useBusyGuard } from '../lib/hooks/use_busy_guard';
import { useRevalidate } from '../lib/hooks/use_revalidate';
import { toast } from '../lib/toast';
import { Icon } from '../ui/Icon';

export type HandoffKindName = 'renew' | 'order' | 'traffic' | 'realname';
export interface HandoffKind { path: string; title: string; noun: string }

export const HANDOFF_KINDS: Record<HandoffKindName, HandoffKind> = {
  renew: { path: '/purchase/plan', title: '续费订阅', noun: '订阅状态' },
  order: { path: '/purchase/plan', title: '订阅套餐', noun: '订阅状态' },
  traffic: { path: '/purchase/plan', title: '购买流量包', noun: '流量额度' },
  realname: { path: '/account/verify', title: '实名认证', noun: '实名状态' },
};

const HandoffContext = createContext<(kind: HandoffKindName) => void>(() => {});

export function useBrowserHandoff(): (kind: HandoffKindName) => void {
  return useContext(HandoffContext);
}

export function BrowserHandoffProvider({ children }: { children: ReactNode }) {
  const [kind, setKind] = useState<HandoffKind | null>(null);
  const [opened, setOpened] = useState(false);
  const revalidate = useRevalidate();
  // Keyed by the kind: opening another kind forgets a refresh still running.
  const { busy: refreshing, run } = useBusyGuard(kind);

  const open = useCallback((name: HandoffKindName) => {
    setKind(HANDOFF_KINDS[name]);
    setOpened(false);
  }, []);

  const go = async () => {
    if (!kind) return;
    try {
      await open_in_browser(dashboard_address(kind.path));
      setOpened(true);
      toast().success('已打开浏览器');
    } catch {
      toast().error(browser_failure_text());
    }
  };

  const refresh = () => {
    if (!kind) return;
    const { noun } = kind;
    void run(async () => {
      let refreshed = false;
      try {
        refreshed = await revalidate();
      } catch (e) {
        console.error('handoff refresh failed', e);
      }
      if (refreshed) {
        toast().success(`已刷新${noun}`);
        setKind(null);
      } else {
        toast().error('刷新失败，请稍后重试');
      }
    });
  };

  return (
    <HandoffContext.Provider value={open}>
      {children}
      <Modal open={kind !== null} onCancel={() => setKind(null)} footer={null} centered width={400} destroyOnHidden>
        {kind && (
          <div className="mx-handoff">
            <div className="mx-handoff-art" aria-hidden="true">
              <div className="mx-handoff-bar"><i /><i /><i /></div>
              <Icon name="globe" size={40} color="var(--mx-blue)" />
            </div>
            <h3 className="mx-handoff-title">{kind.title}</h3>
            <div className="mx-handoff-steps">
              <span><b>1</b>在浏览器办理</span>
              <Icon name="arrowRight" size={16} />
              <span><b>2</b>切回此处刷新</span>
            </div>
            <Button block type={opened ? 'default' : 'primary'} disabled={refreshing} onClick={go}>
              {opened ? '重新打开浏览器' : '前往浏览器办理'}
            </Button>
            <Button block type={opened ? 'primary' : 'default'} loading={refreshing} onClick={refresh} style={{ marginTop: 10 }}>
              我已完成，刷新
            </Button>
          </div>
        )}
      </Modal>
    </HandoffContext.Provider>
  );
}
