// The link chain "本机 → 节点 → 公网": each cell's label and tone and the two segments' tones, by
// display status, and the chain drawn while the core component cannot run.
import type { TunnelDisplayStatus } from '../../lib/tunnels/display_status';

export type ChainTone = 'on' | 'connecting' | 'fault' | 'off';

export interface ChainCell {
  label: string;
  tone: ChainTone;
}

export interface LinkChainState {
  local: ChainCell;
  node: ChainCell;
  net: ChainCell;
  segments: [ChainTone, ChainTone];
  /** The link is being made: its connecting cells' spinners turn for as long as that lasts. */
  busy: boolean;
}

const chain = (local: ChainCell, node: ChainCell, net: ChainCell, segments: [ChainTone, ChainTone], busy = false): LinkChainState => ({
  local,
  node,
  net,
  segments,
  busy,
});

const OFFLINE = chain({ label: '离线', tone: 'off' }, { label: '未连', tone: 'off' }, { label: '不达', tone: 'off' }, ['off', 'off']);

export const LINK_CHAIN_STATES: Record<TunnelDisplayStatus, LinkChainState> = {
  connected: chain({ label: '活跃', tone: 'on' }, { label: '在线', tone: 'on' }, { label: '可达', tone: 'on' }, ['on', 'on']),
  connecting: chain(
    { label: '连接', tone: 'connecting' },
    { label: '连接', tone: 'connecting' },
    { label: '待连', tone: 'off' },
    ['connecting', 'off'],
    true,
  ),
  errored: chain({ label: '重连', tone: 'connecting' }, { label: '故障', tone: 'fault' }, { label: '中断', tone: 'off' }, ['fault', 'off']),
  otherDevice: OFFLINE,
  stopped: OFFLINE,
  banned: OFFLINE,
};

export const CORE_FAULT_CHAIN = chain({ label: '故障', tone: 'fault' }, { label: '未连', tone: 'off' }, { label: '中断', tone: 'off' }, [
  'off',
  'off',
]);

export function link_chain_state(status: TunnelDisplayStatus, coreFault: boolean): LinkChainState {
  return coreFault ? CORE_FAULT_CHAIN : LINK_CHAIN_STATES[status];
}

export const TONE_COLOURS: Record<ChainTone, string> = {
  on: 'var(--mx-green)',
  connecting: '#1677ff',
  fault: 'var(--mx-red)',
  off: 'var(--mx-faint)',
};

/** Segments in these tones are drawn with dashes: flowing for as long as a link is made, briefly once it is made. */
export const flows = (tone: ChainTone) => tone === 'on' || tone === 'connecting';
