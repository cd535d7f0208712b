// The button that stops a tunnel running here: "停止重连" while its frpc reconnects after a fault,
// "隧道停止" otherwise.
import { Button } from 'antd';
import type { TunnelHostStatus } from '../lib/host/commands';
import { Icon } from './Icon';

interface Props {
  status: TunnelHostStatus;
  busy: boolean;
  onClick: () => void;
  /** The small button of a list row. */
  small?: boolean;
}

export function StopTunnelButton({ status, busy, onClick, small = false }: Props) {
  return (
    <Button danger size={small ? 'small' : undefined} icon={<Icon name="stopsq" size={small ? 13 : 15} />} loading={busy} onClick={onClick}>
      {status === 'errored' ? '停止重连' : '隧道停止'}
    </Button>
  );
}
