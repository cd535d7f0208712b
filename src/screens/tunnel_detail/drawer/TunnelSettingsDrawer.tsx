// The tunnel's settings and maintenance actions, in a panel that slides in from the right. It owns
// the start-with-application switch and the two log actions; every other row calls back into the
// detail screen, which opens the matching dialog or confirmation.
import { Button, Drawer, Switch } from 'antd';
import { useEffect, useState, type KeyboardEvent, type ReactNode } from 'react';
import { CloseButton } from '../../../dialogs/DialogFrame';
import { format_bytes } from '../../../lib/format';
import { inShell } from '../../../lib/host';
import { host } from '../../../lib/host/commands';
import { useBusyGuard } from '../../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../../lib/hooks/use_drop_late';
import { toast } from '../../../lib/toast';
import type { TunnelView } from '../../../lib/view_models';
import { Icon } from '../../../ui/Icon';
import { Tip } from '../../../ui/Tip';

export const DRAWER_WIDTH = 384;

export interface TunnelSettingsDrawerProps {
  /** The shown tunnel (with the detail screen's online flags). */
  tunnel: Pick<TunnelView, 'id' | 'name' | 'node' | 'locked'>;
  open: boolean;
  /** Not banned and not running on another device. */
  canRestart: boolean;
  onClose: () => void;
  onLogCleared: () => void;
  onMigrate: () => void;
  onRename: () => void;
  onRefresh: () => void;
  onRestart: () => void;
  onRepair: () => void;
  onDelete: () => void;
}

interface RowProps {
  title: ReactNode;
  desc: ReactNode;
  children?: ReactNode;
  /** Makes the row a button: a click anywhere on it, or Enter or Space while it has focus. */
  onAction?: () => void;
  danger?: boolean;
  name?: string;
}

function Row({ title, desc, children, onAction, danger, name }: RowProps) {
  const key = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    onAction?.();
  };
  const action = onAction ? { role: 'button', tabIndex: 0, onClick: onAction, onKeyDown: key } : {};
  return (
    <div className={['tsd-row', onAction ? 'act' : '', danger ? 'danger' : ''].filter(Boolean).join(' ')} data-row={name} {...action}>
      <div className="tsd-row-text">
        <div className="tsd-row-title">{title}</div>
        <div className="tsd-row-desc">{desc}</div>
      </div>
      <div className="tsd-row-ctl">{children}</div>
    </div>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="tsd-sec">
      <h4>{title}</h4>
      <div className="tsd-card">{children}</div>
    </section>
  );
}

const Chevron = () => <Icon name="chevR" size={15} className="tsd-chev" />;

export function TunnelSettingsDrawer(props: TunnelSettingsDrawerProps) {
  const { tunnel, open, canRestart, onClose } = props;
  const [autostart, setAutostart] = useState<boolean | undefined>(undefined);
  const [logSize, setLogSize] = useState<number | undefined>(undefined);
  const keep = useDropLate(open);
  const autostartGuard = useBusyGuard(open);
  const clearGuard = useBusyGuard(open);

  useEffect(() => {
    if (!open) return;
    if (!inShell()) {
      setAutostart(false);
      setLogSize(0);
      return;
    }
    keep(host.frpc_autostart_list()).then(
      (ids) => setAutostart(Array.isArray(ids) && ids.includes(tunnel.id)),
      () => {},
    );
    keep(host.frpc_log_size(tunnel.id)).then(
      (bytes) => setLogSize(Number(bytes) || 0),
      () => {},
    );
  }, [open, tunnel.id, keep]);

  const toggleAutostart = () =>
    autostartGuard.run(async () => {
      if (autostart === undefined) return;
      const before = autostart;
      setAutostart(!before);
      try {
        if (inShell()) await keep(host.frpc_set_autostart(tunnel.id, !before));
      } catch {
        setAutostart(before);
        toast().error('设置开机自启失败');
      }
    });

  const revealLog = async () => {
    try {
      if (inShell()) await host.frpc_log_reveal(tunnel.id);
    } catch {
      toast().error('打开日志目录失败');
    }
  };

  const clearLog = () =>
    clearGuard.run(async () => {
      try {
        if (inShell()) await host.frpc_log_clear(tunnel.id);
      } catch {
        toast().error('清理日志失败');
        return;
      }
      setLogSize(0);
      props.onLogCleared();
      toast().success('已清理该隧道日志');
    });

  const closeThen = (next: () => void) => () => {
    onClose();
    next();
  };

  const restart = canRestart
    ? {
        desc: '重新加载最新配置，端口增删改后生效',
        ctl: (
          <Button size="small" tabIndex={-1}>
            重启
          </Button>
        ),
      }
    : tunnel.locked
      ? { desc: '隧道已封禁，无法操作', ctl: <span className="tsd-tag">已封禁</span> }
      : { desc: '隧道正由其他设备连接，请在该设备重启', ctl: <span className="tsd-tag">其他设备连接</span> };

  return (
    <Drawer
      open={open}
      placement="right"
      size={DRAWER_WIDTH}
      closable={false}
      title={null}
      keyboard
      mask={{ closable: true }}
      onClose={onClose}
      rootClassName="tsd"
      classNames={{ body: 'tsd-body' }}
    >
      <header className="tsd-head">
        <div className="tsd-head-title">
          隧道设置<span className="tsd-head-name">{tunnel.name}</span>
        </div>
        <CloseButton onClick={onClose} />
      </header>
      <div className="tsd-scroll">
        <Section title="基本信息">
          <Row name="rename" title="隧道名称" desc="仅修改显示名，不影响映射" onAction={props.onRename}>
            <span className="tsd-val">{tunnel.name}</span>
            <Chevron />
          </Row>
          <Row name="restart" title="重启隧道" desc={restart.desc} onAction={canRestart ? closeThen(props.onRestart) : undefined}>
            {restart.ctl}
          </Row>
        </Section>
        <Section title="常规">
          <Row
            name="autostart"
            title="开机自启"
            desc="软件启动时自动连接该隧道"
            onAction={autostart === undefined ? undefined : toggleAutostart}
          >
            <Switch size="small" checked={autostart === true} disabled={autostart === undefined} tabIndex={-1} />
          </Row>
          <Row name="reconnect" title="断线自动重连" desc="节点抖动后自动恢复转发">
            <Switch size="small" checked disabled />
          </Row>
        </Section>
        <Section title="节点与操作">
          <Row name="node" title="接入节点" desc="该隧道当前出口节点" onAction={props.onMigrate}>
            <span className="tsd-val">{tunnel.node}</span>
            <Chevron />
          </Row>
          <Row name="refresh" title="状态刷新" desc="重新拉取隧道与映射状态" onAction={props.onRefresh}>
            <Button size="small" tabIndex={-1}>
              刷新
            </Button>
          </Row>
          <Row name="repair" title="修复隧道" desc="同步后端状态，异常关机后用" onAction={closeThen(props.onRepair)}>
            <Button size="small" tabIndex={-1}>
              修复
            </Button>
          </Row>
        </Section>
        <Section title="日志">
          <Row name="logdir" title="日志目录" desc="本机留存的运行日志（含历史，跨重启）" onAction={revealLog}>
            <Tip title="在访达中定位本隧道日志">
              <Button size="small" tabIndex={-1}>
                打开目录
              </Button>
            </Tip>
          </Row>
          <Row name="rotate" title="自动清理" desc="单文件超 1MB 滚动备份，每隧道封顶约 2MB">
            <Switch size="small" checked disabled />
          </Row>
          <Row name="logsize" title="当前占用" desc="本隧道运行日志" onAction={clearLog}>
            <span className="tsd-val" data-log-size="">
              {logSize === undefined ? '…' : format_bytes(logSize)}
            </span>
            <Tip title="清理本隧道日志">
              <Button size="small" danger tabIndex={-1} loading={clearGuard.busy}>
                立即清理
              </Button>
            </Tip>
          </Row>
        </Section>
        <Section title="危险操作">
          <Row name="delete" title="删除隧道" desc="移除该隧道及其全部端口映射" danger onAction={closeThen(props.onDelete)}>
            <Chevron />
          </Row>
        </Section>
        <p className="tsd-foot">隧道级设置仅作用于 {tunnel.name}，不影响其它隧道</p>
      </div>
    </Drawer>
  );
}
