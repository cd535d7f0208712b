// The tunnel list: every tunnel of the account with its status on this machine, filtered, searched,
// as a table or as cards; the entry to creating a tunnel behind the plan and real-name gates.
import { Button } from 'antd';
import { useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { PlanGateDialog, RealNameGateDialog } from '../../dialogs/GateDialog';
import { inShell } from '../../lib/host';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { useKeptData } from '../../lib/hooks/use_kept_data';
import { useRefresh } from '../../lib/hooks/use_refresh';
import { useRevalidate } from '../../lib/hooks/use_revalidate';
import { use_stored_state } from '../../lib/hooks/use_stored_state';
import { AppRoutes, tunnel_path } from '../../lib/routes';
import { toast } from '../../lib/toast';
import { usePendingRestarts } from '../../lib/tunnels/pending_restart';
import { fetch_user_info_shared } from '../../lib/user_info';
import { Icon } from '../../ui/Icon';
import { ScreenHeader } from '../../ui/ScreenHeader';
import { SearchInput } from '../../ui/SearchInput';
import { SegmentedControl } from '../../ui/SegmentedControl';
import { StaleNotice } from '../../ui/StaleNotice';
import { CreateTunnelDialog } from './create/CreateTunnelDialog';
import { keep_place, useFreshTunnel, useKeptPlace } from './list_place';
import { creation_facts, TUNNELS_DATA_KEY, type CreationFacts, type TunnelsPageData } from './loader';
import { count_rows, filter_rows, list_subtitle, to_list_rows, type TunnelFilter, type TunnelViewMode } from './rows';
import { TunnelCards } from './TunnelCards';
import { TunnelsIntro } from './TunnelsIntro';
import { TunnelTable } from './TunnelTable';
import { useLocalSnapshot } from './use_local_snapshot';
import './tunnels.css';

export const VIEW_KEY = 'mx.tunnels.view';
const is_view = (v: unknown): v is TunnelViewMode => v === 'table' || v === 'cards';

type Gate = 'none' | 'plan' | 'realname';

const FilterLabel = ({ text, count }: { text: string; count: number }) => (
  <>
    {text}
    <span className="tn-fcount">{count}</span>
  </>
);

export function TunnelListScreen() {
  const data = useKeptData<TunnelsPageData>(TUNNELS_DATA_KEY);
  const navigate = useNavigate();
  const revalidate = useRevalidate();
  const { snapshot, refresh: refreshSnapshot } = useLocalSnapshot();
  const [view, setView] = use_stored_state<TunnelViewMode>(VIEW_KEY, 'table', is_view);
  const [filter, setFilter] = useState<TunnelFilter>('all');
  const [query, setQuery] = useState('');
  // The creation dialog, open with the account's facts it was opened on (a reload while it is open
  // that cannot read the account takes nothing from it).
  const [creating, setCreating] = useState<CreationFacts | null>(null);
  const [gate, setGate] = useState<Gate>('none');
  // The account's facts read again by "新建隧道" when the loader could not read them; they hold only
  // for the loader's data they were read with, so a later load without them reads them again.
  const [readFacts, setReadFacts] = useState<{ with: TunnelsPageData; facts: CreationFacts } | null>(null);
  const facts = data.facts ?? (readFacts?.with === data ? readFacts.facts : null);
  const refreshing = useRefresh('已刷新', refreshSnapshot);
  const body = useRef<HTMLDivElement>(null);
  useKeptPlace(body);
  const ids = useMemo(() => data.tunnels.map((t) => t.id), [data.tunnels]);
  const created = useFreshTunnel(ids, body, () => {
    setFilter('all');
    setQuery('');
  });
  const gating = useBusyGuard();
  const keep = useDropLate();

  const pending = usePendingRestarts();
  const rows = to_list_rows(data.tunnels, snapshot, inShell(), data.localOs, pending);
  const counts = count_rows(rows);
  const shown = filter_rows(rows, filter, query);
  const open_detail = (id: string) => {
    keep_place(body.current, id);
    navigate(tunnel_path(id));
  };

  // The gates decide from the account's facts only when they are known: otherwise the account is
  // read again first, and a failure says so instead of opening a gate.
  const create = () =>
    gating.run(async () => {
      let known = facts;
      if (!known) {
        try {
          known = creation_facts(await keep(fetch_user_info_shared()), Date.now());
        } catch {
          toast().error('账号信息加载失败，请稍后重试');
          return;
        }
        setReadFacts({ with: data, facts: known });
      }
      if (!known.hasActivePlan) setGate('plan');
      else if (!known.hasVerifiedIdentity) setGate('realname');
      else setCreating(known);
    });

  return (
    <div className="mx-screen tn-screen" data-screen="tunnels">
      <ScreenHeader title="隧道" sub={list_subtitle(counts)} />
      <div className="mx-screen-body" ref={body}>
        <StaleNotice />
        {rows.length === 0 ? (
          <TunnelsIntro onCreate={() => void create()} />
        ) : (
          <>
            <div className="tn-toolbar">
              <SearchInput
                className="tn-search"
                value={query}
                onChange={setQuery}
                placeholder="搜索隧道名称 / 端口…"
                aria-label="搜索隧道"
              />
              <SegmentedControl<TunnelFilter>
                variant="filter"
                value={filter}
                onChange={setFilter}
                options={[
                  { value: 'all', label: <FilterLabel text="全部" count={counts.all} /> },
                  { value: 'online', label: <FilterLabel text="在线" count={counts.online} /> },
                  { value: 'offline', label: <FilterLabel text="离线" count={counts.offline} /> },
                ]}
              />
              <span className="tn-toolbar-gap" />
              <SegmentedControl<TunnelViewMode>
                variant="view"
                value={view}
                onChange={setView}
                options={[
                  { value: 'table', label: '表格视图' },
                  { value: 'cards', label: '卡片视图' },
                ]}
              />
              <Button icon={<Icon name="refresh" size={15} />} loading={refreshing.busy} onClick={refreshing.refresh}>
                刷新
              </Button>
              <Button type="primary" icon={<Icon name="plus" size={15} />} loading={gating.busy} onClick={() => void create()}>
                新建隧道
              </Button>
            </div>
            {view === 'cards' ? (
              <TunnelCards rows={shown} fresh={created.fresh} onOpen={open_detail} />
            ) : (
              <TunnelTable rows={shown} total={rows.length} fresh={created.fresh} onOpen={open_detail} />
            )}
          </>
        )}
      </div>
      <CreateTunnelDialog
        open={creating !== null}
        nodes={data.nodes}
        nodesFailed={data.failed.includes('nodes')}
        hasActivePlan={creating?.hasActivePlan === true}
        hasVerifiedIdentity={creating?.hasVerifiedIdentity === true}
        onClose={() => setCreating(null)}
        onDone={() => {
          created.expect();
          void revalidate().catch(() => {});
        }}
        onNeedRealname={() => {
          setCreating(null);
          setGate('realname');
        }}
      />
      <PlanGateDialog
        open={gate === 'plan'}
        onClose={() => setGate('none')}
        onProceed={() => {
          setGate('none');
          navigate(AppRoutes.store);
        }}
      />
      <RealNameGateDialog
        open={gate === 'realname'}
        onClose={() => setGate('none')}
        onProceed={() => {
          setGate('none');
          navigate(AppRoutes.settings);
        }}
      />
    </div>
  );
}
