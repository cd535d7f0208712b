// One tunnel as this machine sees it: its status and the start and stop button, the link chain
// with latency, uptime and connections, the port mappings with their live proxy states, traffic,
// the live log and the settings drawer. It merges the service's record, the host's local status
// of the tunnel (the status store) and the proxy map of its running frpc.
import { Button } from 'antd';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useParams } from 'react-router';
import { ConfirmSheet } from '../../dialogs/ConfirmDialog';
import { CoreFaultDialog } from '../../dialogs/GateDialog';
import { reply_outcome, report_failure } from '../../dialogs/tunnel/outcome';
import { DeleteTunnelDialog, MigrateNodeDialog, PortMappingDialog, RenameTunnelDialog, type MappingToEdit } from '../../dialogs/tunnel';
import { repair_tunnel } from '../../lib/api/endpoints';
import { copy_text } from '../../lib/clipboard';
import { open_in_browser } from '../../lib/dashboard';
import { host } from '../../lib/host/commands';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { useFrpcAvailable } from '../../lib/hooks/use_frpc_available';
import { useKeptData } from '../../lib/hooks/use_kept_data';
import { useRefresh } from '../../lib/hooks/use_refresh';
import { useRevalidate } from '../../lib/hooks/use_revalidate';
import { AppRoutes } from '../../lib/routes';
import { toast } from '../../lib/toast';
import { as_run_here } from '../../lib/tunnels/as_run_here';
import { RESTART_TEXTS, START_TEXTS, start_tunnel, stop_tunnel } from '../../lib/tunnels/commands';
import { TUNNEL_STATUS_META, runs_here, tunnel_display_status, tunnel_is_running } from '../../lib/tunnels/display_status';
import { note_change_awaiting_restart, usePendingRestarts } from '../../lib/tunnels/pending_restart';
import { useTunnelStatusStore } from '../../lib/tunnels/status_store';
import type { PortMapView, TunnelView } from '../../lib/view_models';
import { Icon } from '../../ui/Icon';
import { ScreenHeader } from '../../ui/ScreenHeader';
import { StaleNotice } from '../../ui/StaleNotice';
import { StatusDot } from '../../ui/StatusDot';
import { StopTunnelButton } from '../../ui/StopTunnelButton';
import { CutText, Tip } from '../../ui/Tip';
import { BanNotice } from './BanNotice';
import { TunnelSettingsDrawer } from './drawer/TunnelSettingsDrawer';
import { link_chain_state } from './link_chain';
import { LinkChainCard } from './LinkChainCard';
import { tunnel_data_key, type TunnelDetailData } from './loader';
import { TunnelLogPanel } from './log/TunnelLogPanel';
import { useNodeLatency } from './node_latency';
import { mapping_edit_record, mapping_online, openable_address } from './port_mappings';
import { PortMappingsCard } from './PortMappingsCard';
import { TrafficCard } from './TrafficCard';
import { useTunnelProxies } from './use_tunnel_proxies';
import { TunnelUptime } from './TunnelUptime';
import './tunnel_detail.css';

/** A change of the local status re-runs the loaders this long after the last change. */
export const REVALIDATE_AFTER_LOCAL_CHANGE_MS = 1500;

/** Which dialog or confirmation of the screen is open. */
type Dialog = 'none' | 'mapping' | 'migrate' | 'rename' | 'delete' | 'restart' | 'repair';

function BackCrumb({ name }: { name?: string }) {
  const navigate = useNavigate();
  return (
    <>
      <button type="button" className="td-crumb-back" data-log-keep="" onClick={() => navigate(AppRoutes.tunnels)}>
        隧道
      </button>
      {name !== undefined && (
        <>
          <span className="td-crumb-sep">/</span>
          <span className="td-crumb-name">{name}</span>
        </>
      )}
    </>
  );
}

export function TunnelDetailScreen() {
  const data = useKeptData<TunnelDetailData>(tunnel_data_key(useParams().id ?? ''));
  if (!data.tunnel) {
    return (
      <div className="mx-screen" data-screen="tunnel-detail">
        <ScreenHeader crumb={<BackCrumb />} title="隧道详情" />
        <div className="mx-screen-body">
          <StaleNotice />
          <p className="td-missing">隧道不存在或已被删除。</p>
        </div>
      </div>
    );
  }
  return <TunnelDetail key={data.id} data={data} tunnel={data.tunnel} />;
}

function TunnelDetail({ data, tunnel }: { data: TunnelDetailData; tunnel: TunnelView }) {
  const id = tunnel.id;
  const navigate = useNavigate();
  const revalidate = useRevalidate();
  const store = useTunnelStatusStore();
  const phase = store.map.get(id) ?? data.localSeed;

  // Running elsewhere: online at the service while not running or starting here. Worked out again
  // from the store only once it holds its first snapshot.
  const [otherDevice, setOtherDevice] = useState(() => tunnel.online && data.localSeed !== 'running' && data.localSeed !== 'starting');
  const storeMap = useRef(store.map);
  useEffect(() => {
    storeMap.current = store.map;
  });
  useEffect(() => {
    if (!store.seeded) return;
    const local = storeMap.current.get(id);
    setOtherDevice(tunnel.online && local !== 'running' && local !== 'starting');
  }, [tunnel.online, id, store.seeded]);

  const available = useFrpcAvailable(phase === 'errored');
  const coreFault = phase === 'errored' && (available === false || store.launchFaults.has(id));

  const proxies = useTunnelProxies(id, phase);
  const online = tunnel_is_running(tunnel, phase);
  // While a change waits for the restart, the frpc here runs the record as it was before it: the
  // chain shows the node it is connected to, and the mappings it does not serve wait.
  const pending = usePendingRestarts();
  const here = useMemo(() => as_run_here(tunnel, phase, pending), [tunnel, phase, pending]);
  const maps = useMemo(
    () =>
      tunnel.maps.map((m) => {
        const waits = !!here.restart?.waiting.has(m.id);
        return { ...m, shownOnline: !waits && mapping_online(m, online, proxies), waitsRestart: waits };
      }),
    [tunnel, online, proxies, here.restart],
  );
  const mapsOnline = maps.filter((m) => m.shownOnline).length;
  const status = tunnel_display_status(tunnel.locked, phase, otherDevice);
  const meta = TUNNEL_STATUS_META[status];

  const latency = useNodeLatency(here.ip, online);

  const [dialog, setDialog] = useState<Dialog>('none');
  // Kept after the mapping dialog closes, so that it shows the same mapping while it fades out.
  const [mappingEdit, setMappingEdit] = useState<MappingToEdit | undefined>(undefined);
  const [drawer, setDrawer] = useState(false);
  const [coreDialog, setCoreDialog] = useState(false);
  const [clearEpoch, setClearEpoch] = useState(0);
  const close = useCallback(() => setDialog('none'), []);
  // A dialog's close leaves alone what its done action opened (the restart sheet).
  const closeMapping = useCallback(() => setDialog((d) => (d === 'mapping' ? 'none' : d)), []);
  const closeMigrate = useCallback(() => setDialog((d) => (d === 'migrate' ? 'none' : d)), []);
  // Start, stop and restart one at a time; a restart confirmed while another runs waits for it.
  const command = useBusyGuard();
  // Outcomes (toasts, the core fault dialog, the repair's reload) of commands still running when
  // the screen goes are dropped.
  const keep = useDropLate();
  // The answer of a dialog comes later than its render: it reads the local status as it is then.
  const phaseNow = useRef(phase);
  useEffect(() => {
    phaseNow.current = phase;
  });
  const refresher = useRefresh('已刷新状态');

  // The core fault dialog opens each time the fault appears.
  const hadFault = useRef(false);
  useEffect(() => {
    if (coreFault && !hadFault.current) setCoreDialog(true);
    hadFault.current = coreFault;
  }, [coreFault]);

  // A banned tunnel that runs here is stopped, once per local status, without a message.
  const stoppedBanned = useRef<string | null>(null);
  useEffect(() => {
    if (!tunnel.locked || !runs_here(phase)) {
      stoppedBanned.current = null;
      return;
    }
    if (stoppedBanned.current === phase) return;
    stoppedBanned.current = phase;
    host.frpc_stop(id).catch(() => {});
  }, [tunnel.locked, phase, id]);

  // A change of the local status re-runs the loaders a little later (a bounce within the delay
  // gives one re-run); leaving the screen cancels it.
  const lastPhase = useRef(phase);
  useEffect(() => {
    if (lastPhase.current === phase) return;
    lastPhase.current = phase;
    const timer = setTimeout(() => void revalidate().catch(() => {}), REVALIDATE_AFTER_LOCAL_CHANGE_MS);
    return () => clearTimeout(timer);
  }, [phase, revalidate]);

  const reload = () => void revalidate().catch(() => {});
  // A change of a tunnel that runs here applies at its next start: offer the restart at once.
  const changed = () => {
    reload();
    if (tunnel.locked || otherDevice || !runs_here(phaseNow.current)) return;
    note_change_awaiting_restart(tunnel);
    setDrawer(false);
    setDialog('restart');
  };
  const openCoreFault = () => setCoreDialog(true);
  const start = () => command.run(() => start_tunnel(id, START_TEXTS, openCoreFault, keep));
  const stop = () => command.run(() => stop_tunnel(id, keep));
  const restart = () => command.after(() => start_tunnel(id, RESTART_TEXTS, openCoreFault, keep));

  const copyAddress = async (address: string) => {
    if (await copy_text(address)) toast().success('已复制公网地址');
    else toast().error('复制失败');
  };

  const openAddress = async (m: PortMapView) => {
    const url = openable_address(m);
    if (url) {
      try {
        await open_in_browser(url);
      } catch {
        toast().error(`打开浏览器失败，请手动访问 ${m.domain}`);
      }
    } else if (m.remote !== '—') {
      await copyAddress(m.remote);
    } else {
      toast().info('该映射暂无可用公网地址');
    }
  };

  const repair = async () => {
    const sync = repair_tunnel(id).catch((e) => {
      console.error('tunnel sync failed', e);
      throw e;
    });
    const outcome = await keep(reply_outcome(sync));
    if (outcome.ok) {
      toast().success('修复成功');
      reload();
    } else report_failure(outcome, '修复失败');
  };

  const sub = (
    <span style={{ color: coreFault ? 'var(--mx-red)' : meta.color }} className="td-sub">
      {coreFault ? '核心组件异常' : meta.label}
      <span className="td-sub-rest">
        {online
          ? ` · ${maps.length} 条映射（${mapsOnline} 在线）`
          : tunnel.locked
            ? ` · 端口映射已停止转发 · 共 ${maps.length} 条映射`
            : ` · 共 ${maps.length} 条映射`}
      </span>
      {here.restart && <span className="td-sub-pending"> · 修改待重启生效</span>}
    </span>
  );

  let action = null;
  if (!tunnel.locked) {
    if (!coreFault && runs_here(phase)) {
      action = (
        <>
          {here.restart && (
            <Button type="primary" icon={<Icon name="refresh" size={15} />} onClick={() => setDialog('restart')}>
              重启隧道
            </Button>
          )}
          <StopTunnelButton status={phase} busy={command.busy} onClick={stop} />
        </>
      );
    } else if (status === 'otherDevice') {
      action = (
        <Tip title="该隧道正在其他设备运行，离线后才能在本机启动">
          <span className="td-action-note">
            <Button disabled icon={<Icon name="monitor" size={15} />}>
              其他设备运行中
            </Button>
          </span>
        </Tip>
      );
    } else {
      action = (
        <Button type="primary" icon={<Icon name="play" size={15} />} loading={command.busy} onClick={start}>
          隧道启动
        </Button>
      );
    }
  }

  return (
    <div className="mx-screen td-screen" data-screen="tunnel-detail" data-status={coreFault ? 'coreFault' : status}>
      <ScreenHeader
        crumb={<BackCrumb name={tunnel.name} />}
        lead={<StatusDot status={status} size={10} />}
        title={
          <span className="td-title">
            <CutText className="td-title-name" text={tunnel.name} />
            <span className="td-title-id mx-selectable">
              ID
              <CutText className="td-title-id-text" text={id} />
              <Tip title="复制隧道ID">
                <button type="button" className="td-icon-btn" aria-label="复制隧道ID" onClick={() => void copy_text(id)}>
                  <Icon name="copy" size={14} />
                </button>
              </Tip>
            </span>
          </span>
        }
        sub={sub}
        right={
          <div className="td-actions" data-log-keep="">
            {action}
            <Tip title="隧道设置">
              <button type="button" className="td-gear" aria-label="隧道设置" onClick={() => setDrawer(true)}>
                <Icon name="settings" size={17} />
              </button>
            </Tip>
          </div>
        }
      />
      <div className="mx-screen-body td-body" data-log-stage="">
        <StaleNotice />
        {tunnel.locked ? (
          <BanNotice reason={tunnel.bannedReason} />
        ) : (
          <>
            <LinkChainCard
              chain={link_chain_state(status, coreFault)}
              localOs={data.localOs}
              node={here.node}
              ip={here.ip}
              nextNode={here.restart?.nextNode ?? undefined}
              online={online}
              latency={latency}
              uptime={<TunnelUptime tunnelId={id} phase={phase} startedSeed={data.startedSeed} online={online} />}
              connections={data.failed.includes('conns') ? null : data.conns.latest}
              onCopyIp={() => void copyAddress(here.ip)}
            />
            <PortMappingsCard
              maps={maps}
              onAdd={() => {
                setMappingEdit(undefined);
                setDialog('mapping');
              }}
              onEdit={(m) => {
                setMappingEdit(mapping_edit_record(m));
                setDialog('mapping');
              }}
              onAddress={(m) => void openAddress(m)}
              onCopyAddress={(address) => void copyAddress(address)}
            />
            <div className="td-bottom">
              <TrafficCard traffic={data.traffic} failed={data.failed.includes('traffic')} />
              <TunnelLogPanel tunnelId={id} clearEpoch={clearEpoch} />
            </div>
          </>
        )}
      </div>

      <TunnelSettingsDrawer
        tunnel={tunnel}
        open={drawer}
        canRestart={!tunnel.locked && !otherDevice}
        onClose={() => setDrawer(false)}
        onLogCleared={() => setClearEpoch((n) => n + 1)}
        onMigrate={() => setDialog('migrate')}
        onRename={() => setDialog('rename')}
        onRefresh={refresher.refresh}
        onRestart={() => setDialog('restart')}
        onRepair={() => setDialog('repair')}
        onDelete={() => setDialog('delete')}
      />
      <ConfirmSheet
        open={dialog === 'restart'}
        title="重启隧道"
        body="重启会重新加载最新配置（端口增删改后生效）；若隧道正在运行，期间现有连接将中断。"
        confirmText="重启"
        onClose={close}
        onConfirm={restart}
      />
      <ConfirmSheet
        open={dialog === 'repair'}
        title="修复隧道"
        body="修复可同步隧道最新状态，多用于异常关机导致状态显示不正确。"
        confirmText="修复"
        onClose={close}
        onConfirm={repair}
      />
      <PortMappingDialog
        open={dialog === 'mapping'}
        tunnelId={id}
        edit={mappingEdit}
        node={tunnel.node}
        onClose={closeMapping}
        onDone={changed}
      />
      <MigrateNodeDialog open={dialog === 'migrate'} tunnelId={id} current={tunnel.node} onClose={closeMigrate} onDone={changed} />
      <RenameTunnelDialog open={dialog === 'rename'} tunnelId={id} current={tunnel.name} onClose={close} onDone={reload} />
      <DeleteTunnelDialog
        open={dialog === 'delete'}
        tunnelId={id}
        name={tunnel.name}
        maps={tunnel.maps.length}
        onClose={close}
        onDone={() => navigate(AppRoutes.tunnels)}
      />
      <CoreFaultDialog
        open={coreDialog}
        onClose={() => setCoreDialog(false)}
        onRetry={() => {
          setCoreDialog(false);
          void start();
        }}
      />
    </div>
  );
}
