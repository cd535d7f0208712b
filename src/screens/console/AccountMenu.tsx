// The account button at the foot of the sidebar and the menu it opens above itself. The sidebar
// moves the window; the menu does not, so a press on its identity row or separators stays a press.
import { useEffect, useRef, useState } from 'react';
import type { AccountSummary } from '../../lib/view_models';
import { Avatar } from '../../ui/Avatar';
import { Icon } from '../../ui/Icon';
import { CutText, Tip } from '../../ui/Tip';

function AccountIdentity({ summary }: { summary: AccountSummary }) {
  return (
    <>
      <Avatar src={summary.avatar} size={34} />
      <span className="mx-acct-text">
        <CutText className="mx-acct-phone" text={summary.phone} />
        <span className="mx-acct-plan">
          <img src={summary.badge} alt="" width={14} height={14} />
          <CutText text={summary.planLabel} />
        </span>
      </span>
    </>
  );
}

interface Props {
  summary: AccountSummary;
  onDetails: () => void;
  onRealname: () => void;
  onSettings: () => void;
  onLogout: () => void;
}

export function AccountMenu({ summary, onDetails, onRealname, onSettings, onLogout }: Props) {
  const [open, setOpen] = useState(false);
  const wrap = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (wrap.current && !wrap.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);

  // Every action closes the menu first.
  const act = (fn: () => void) => () => {
    setOpen(false);
    fn();
  };

  return (
    <div className="mx-acct-wrap" ref={wrap}>
      {open && (
        <div className="mx-acct-menu" role="menu" data-no-drag="">
          <div className="mx-acct-menu-id">
            <AccountIdentity summary={summary} />
          </div>
          <hr />
          <button type="button" role="menuitem" onClick={act(onDetails)}>
            账号详情
          </button>
          {summary.verified ? (
            <div className="mx-acct-menu-static" role="menuitem" aria-disabled="true">
              实名认证{' '}
              <span className="mx-verified">
                <Icon name="check" size={14} />
                已认证
              </span>
            </div>
          ) : (
            <button type="button" role="menuitem" onClick={act(onRealname)}>
              实名认证
            </button>
          )}
          <button type="button" role="menuitem" onClick={act(onSettings)}>
            设置
          </button>
          <hr />
          <button type="button" role="menuitem" className="danger" onClick={act(onLogout)}>
            退出登录
          </button>
        </div>
      )}
      <Tip title="账号" off={open}>
        <button type="button" className="mx-acct-btn" aria-label="账号" aria-expanded={open} onClick={() => setOpen((v) => !v)}>
          <AccountIdentity summary={summary} />
          <Icon name="chevD" size={14} style={{ transform: open ? 'rotate(180deg)' : undefined, transition: 'transform .2s' }} />
        </button>
      </Tip>
    </div>
  );
}
