// A page of the console's shared dialogs and widgets for the browser tests' screenshots, built
// from the page's own sources. The widgets always show; the address's hash "#dialog=<name>" opens
// one dialog over them. The theme follows local storage "mx-theme" as in the app.
import { Button } from 'antd';
import { StrictMode, useEffect, useState, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../src/styles/fonts.css';
import '../../../src/styles/global.css';
import { ConfirmDialog, ConfirmSheet } from '../../../src/dialogs/ConfirmDialog';
import { DialogFrame } from '../../../src/dialogs/DialogFrame';
import { CoreFaultDialog, PlanGateDialog, RealNameGateDialog } from '../../../src/dialogs/GateDialog';
import { UpdateDialog } from '../../../src/dialogs/update/UpdateDialog';
import type { PendingUpdate } from '../../../src/lib/update/updater';
import { TUNNEL_STATUS_META, type TunnelDisplayStatus } from '../../../src/lib/tunnels/display_status';
import { start_theme } from '../../../src/lib/theme';
import { ThemedRoot } from '../../../src/root/ThemedRoot';
import { LogoutConfirmDialog } from '../../../src/screens/console/LogoutConfirmDialog';
import { Icon } from '../../../src/ui/Icon';
import { ICON_PATHS, type IconName } from '../../../src/ui/icons';
import { LoadBar } from '../../../src/ui/LoadBar';
import { StatusDot } from '../../../src/ui/StatusDot';
import { TierChip } from '../../../src/ui/TierChip';

start_theme();

const NOTES = '## 新功能\n- **更快** 的启动与重连\n- 端口映射支持备注 <b>不是标签</b>\n\n修复了若干问题。';

function update_that(outcome: 'hangs' | 'fails'): PendingUpdate {
  return {
    version: '2.1.0',
    notes: NOTES,
    async downloadAndInstall(onProgress) {
      if (outcome === 'fails') throw new Error('更新包签名校验失败：签名与公钥不匹配');
      onProgress({ downloaded: 0, total: 8_400_000, stage: 'download' });
      onProgress({ downloaded: 3_150_000, total: 8_400_000, stage: 'download' });
      await new Promise(() => {});
    },
    close() {},
  };
}

const LONG = '隧道及其 20 条端口映射将被一并删除，此操作无法恢复。名称“一个非常非常长的隧道名称用来看折行效果”<script>alert(1)</script>';

function Dialog({ name }: { name: string }) {
  const [open, setOpen] = useState(true);
  const close = () => setOpen(false);
  const dialogs: Record<string, ReactNode> = {
    frame: (
      <DialogFrame
        open={open}
        title="迁移节点"
        subtitle="迁移后隧道将在新节点上重建，公网入口（远程端口）可能变化。"
        onClose={close}
        footerStart={
          <span>
            迁移到 <b>上海 1</b>
          </span>
        }
        footer={
          <>
            <Button onClick={close}>取消</Button>
            <Button type="primary">确认迁移</Button>
          </>
        }
      >
        <p className="mx-dlg-text">{LONG}</p>
      </DialogFrame>
    ),
    logout: <LogoutConfirmDialog open={open} onClose={close} onConfirm={() => {}} />,
    'confirm-sheet': (
      <ConfirmSheet
        open={open}
        title="重启隧道"
        body="重启会重新加载最新配置（端口增删改后生效）；若隧道正在运行，期间现有连接将中断。"
        confirmText="重启"
        onConfirm={() => {}}
        onClose={close}
      />
    ),
    'confirm-danger': (
      <ConfirmDialog
        open={open}
        title="清空隧道运行日志"
        body="将删除全部隧道的运行日志（不影响隧道与配置）。确定继续？"
        confirmText="清空"
        danger
        onConfirm={() => new Promise(() => {})}
        onClose={close}
      />
    ),
    'gate-plan': <PlanGateDialog open={open} onClose={close} onProceed={close} />,
    'gate-realname': <RealNameGateDialog open={open} onClose={close} onProceed={close} />,
    'gate-core': <CoreFaultDialog open={open} onClose={close} onRetry={close} />,
    update: <UpdateDialog open={open} update={update_that('hangs')} onCommit={() => {}} onClose={close} />,
    'update-error': <UpdateDialog open={open} update={update_that('fails')} onCommit={() => {}} onClose={close} />,
  };
  return (
    <div data-dialog={name} data-open={open}>
      {dialogs[name]}
    </div>
  );
}

function Widgets() {
  const names = Object.keys(ICON_PATHS) as IconName[];
  return (
    <div className="gallery" style={{ padding: 20, display: 'flex', flexDirection: 'column', gap: 18, color: 'var(--mx-text)' }}>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(9, 112px)', gap: 8 }}>
        {names.map((n) => (
          <div key={n} style={{ display: 'flex', alignItems: 'center', gap: 8, fontSize: 12 }}>
            <Icon name={n} />
            <span>{n}</span>
          </div>
        ))}
      </div>
      <div style={{ display: 'flex', gap: 22 }}>
        {(Object.keys(TUNNEL_STATUS_META) as TunnelDisplayStatus[]).map((s) => (
          <span key={s} style={{ display: 'inline-flex', alignItems: 'center', gap: 6, color: TUNNEL_STATUS_META[s].color }}>
            <StatusDot status={s} /> {TUNNEL_STATUS_META[s].label}
          </span>
        ))}
      </div>
      <div style={{ display: 'flex', gap: 22, alignItems: 'center' }}>
        {[0, 0.35, 0.7, 0.72, 1, null].map((l, i) => (
          <span key={i} style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
            <LoadBar load={l} /> {l === null ? '无' : `${Math.round(l * 100)}%`}
          </span>
        ))}
      </div>
      <div style={{ display: 'flex', gap: 12 }}>
        {['Nimbo', 'Corvo 标准版', 'Zenit 专业版', ''].map((t) => (
          <TierChip key={t} label={t} />
        ))}
      </div>
    </div>
  );
}

const dialog_in_hash = () => {
  const hash = location.hash.slice(1);
  return hash.startsWith('dialog=') ? hash.slice('dialog='.length) : null;
};

function Gallery() {
  const [dialog, setDialog] = useState(dialog_in_hash);
  useEffect(() => {
    const follow = () => setDialog(dialog_in_hash());
    window.addEventListener('hashchange', follow);
    return () => window.removeEventListener('hashchange', follow);
  }, []);
  return (
    <div className="mx-win" style={{ height: '100%', background: 'var(--mx-bg)', overflow: 'auto' }}>
      <Widgets />
      {dialog && <Dialog key={dialog} name={dialog} />}
    </div>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemedRoot>
      <Gallery />
    </ThemedRoot>
  </StrictMode>,
);
