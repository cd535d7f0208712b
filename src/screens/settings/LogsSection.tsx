// "日志与诊断": the sizes of the tunnel logs and of the application's own logs, each with a clearing
// that asks first. Five quick clicks on a row open its folder; the clear button's clicks do not count.
import { Button } from 'antd';
import { useState, type MouseEvent } from 'react';
import { ConfirmDialog } from '../../dialogs/ConfirmDialog';
import { format_bytes } from '../../lib/format';
import { host } from '../../lib/host/commands';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { toast } from '../../lib/toast';
import { Tip } from '../../ui/Tip';
import { SettingRow, SettingSection } from './SettingRow';
import { useMultiClick } from './use_multi_click';
import type { HostSettings, LogUsage } from './use_host_settings';

type Logs = keyof LogUsage;

const LOGS: Record<
  Logs,
  {
    title: string;
    desc: string;
    tooltip: string;
    confirm: string;
    body: string;
    done: string;
    clear: () => Promise<unknown>;
    open: () => Promise<unknown>;
  }
> = {
  tunnels: {
    title: '隧道运行日志',
    desc: '全部隧道的连接与穿透日志（各隧道详情里也能单独清理）',
    tooltip: '清空全部隧道运行日志',
    confirm: '清空隧道运行日志',
    body: '将删除全部隧道的运行日志（不影响隧道与配置）。确定继续？',
    done: '已清空隧道日志',
    clear: host.clear_logs,
    open: host.open_tunnels_log_dir,
  },
  app: {
    title: '应用诊断日志',
    desc: 'Murvex 自身运行记录，用于排查启动 / 登录 / 配置问题',
    tooltip: '清空应用诊断日志',
    confirm: '清空应用诊断日志',
    body: '将清空 Murvex 自身的运行诊断日志（不影响隧道与配置）。确定继续？',
    done: '已清空应用诊断日志',
    clear: host.clear_app_logs,
    open: host.open_log_dir,
  },
};

function LogRow({ logs, size, onClear }: { logs: Logs; size: number | undefined; onClear: () => void }) {
  const keep = useDropLate();
  const { title, desc, tooltip, open } = LOGS[logs];
  const openFolder = useMultiClick(5, () => {
    keep(open()).catch(() => toast().error('打开日志目录失败'));
  });
  const clear = (e: MouseEvent) => {
    e.stopPropagation();
    onClear();
  };
  return (
    <SettingRow row={`logs-${logs}`} title={title} desc={desc} onClick={openFolder} hasControls>
      <span className="st-value">{size === undefined ? '…' : format_bytes(size)}</span>
      <Tip title={tooltip}>
        <Button onClick={clear}>清空</Button>
      </Tip>
    </SettingRow>
  );
}

interface Props {
  usage: LogUsage | undefined;
  patch: (change: Partial<HostSettings>) => void;
}

export function LogsSection({ usage, patch }: Props) {
  const [asking, setAsking] = useState<Logs | null>(null);
  const [shown, setShown] = useState<Logs>('tunnels');
  const keep = useDropLate();

  const ask = (logs: Logs) => {
    setShown(logs);
    setAsking(logs);
  };

  const clear = async (logs: Logs) => {
    try {
      await keep(LOGS[logs].clear());
    } catch {
      toast().error('清空失败');
      return;
    }
    try {
      patch({ usage: await keep(host.log_usage()) });
    } catch {
      // The logs are cleared; the size shown stays until the next visit.
    }
    toast().success(LOGS[logs].done);
  };

  return (
    <SettingSection title="日志与诊断">
      <LogRow logs="tunnels" size={usage?.tunnels} onClear={() => ask('tunnels')} />
      <LogRow logs="app" size={usage?.app} onClear={() => ask('app')} />
      <ConfirmDialog
        open={asking !== null}
        title={LOGS[shown].confirm}
        body={LOGS[shown].body}
        confirmText="清空"
        danger
        onConfirm={() => clear(shown)}
        onClose={() => setAsking(null)}
      />
    </SettingSection>
  );
}
