// Confirm, download with progress, install and restart.
import { Button, Progress } from 'antd';
import { useState } from 'react';
import { format_bytes } from '../../lib/format';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { percent } from '../../lib/update/schedule';
import { relaunch_app, type PendingUpdate } from '../../lib/update/updater';
import { DialogFrame } from '../DialogFrame';
import { ReleaseNotes } from './ReleaseNotes';

type Phase = 'confirm' | 'downloading' | 'installing' | 'error';

interface Props {
  open: boolean;
  update: PendingUpdate;
  /** Told true once the user has chosen to install (the update must then stay as it is), false on close. */
  onCommit: (committed: boolean) => void;
  onClose: () => void;
}

export function UpdateDialog({ open, update, onCommit, onClose }: Props) {
  const [phase, setPhase] = useState<Phase>('confirm');
  const [bytes, setBytes] = useState(0);
  const [total, setTotal] = useState<number | undefined>(undefined);
  const [error, setError] = useState('');
  const busy = phase === 'downloading' || phase === 'installing';
  const guard = useBusyGuard();

  const start = () =>
    guard.run(async () => {
      onCommit(true);
      setBytes(0);
      setTotal(undefined);
      setError('');
      setPhase('downloading');
      try {
        await update.downloadAndInstall((p) => {
          setBytes(p.downloaded);
          setTotal(p.total);
          if (p.stage === 'install') setPhase('installing');
        });
        setPhase('installing');
        await relaunch_app();
      } catch (e) {
        setError(e instanceof Error ? e.message : '更新失败，请稍后重试');
        setPhase('error');
      }
    });

  const close = () => {
    if (busy) return;
    setPhase('confirm');
    setBytes(0);
    setTotal(undefined);
    setError('');
    onCommit(false);
    onClose();
  };

  const pct = percent(bytes, total);
  const title = {
    confirm: `发现新版本 v${update.version}`,
    downloading: '正在下载更新',
    installing: '正在安装更新',
    error: '更新失败',
  }[phase];

  const footer =
    phase === 'confirm' ? (
      <>
        <Button onClick={close}>稍后</Button>
        <Button type="primary" onClick={start}>更新并重启</Button>
      </>
    ) : phase === 'error' ? (
      <>
        <Button onClick={close}>关闭</Button>
        <Button type="primary" onClick={start}>重试</Button>
      </>
    ) : null;
  const status = busy ? <span className="mx-update-foot">{phase === 'downloading' ? '正在下载，请勿关闭窗口…' : '正在安装，请勿关闭窗口…'}</span> : null;

  return (
    <DialogFrame open={open} title={title} onClose={close} hideClose={busy} footer={footer} footerStart={status}>
      <div className="mx-update-body" data-phase={phase}>
        {phase === 'confirm' &&
          (update.notes ? (
            <ReleaseNotes notes={update.notes} />
          ) : (
            <p className="mx-dim">已有可用更新。点击「更新并重启」下载并安装新版本，完成后将自动重启。</p>
          ))}
        {phase === 'downloading' && (
          <>
            <Progress percent={pct} showInfo={false} />
            <p className="mx-update-progress">
              下载中 {format_bytes(bytes)}
              {total ? ` / ${format_bytes(total)} · ${pct}%` : ''}
            </p>
          </>
        )}
        {phase === 'installing' && (
          <>
            <Progress percent={100} showInfo={false} />
            <p>正在校验并安装…</p>
          </>
        )}
        {phase === 'error' && <p className="mx-selectable">{error}</p>}
      </div>
    </DialogFrame>
  );
}
