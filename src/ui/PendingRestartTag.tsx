// The mark of a tunnel whose frpc here runs its configuration from before a change, which applies
// at the tunnel's restart; the tooltip names the node it moves to then, if it moves.
import { Tip } from './Tip';

export function PendingRestartTag({ nextNode }: { nextNode: string | null }) {
  return (
    <Tip title={nextNode === null ? '修改待重启生效' : `修改待重启生效，重启后切换至 ${nextNode}`}>
      <span className="mx-pending-tag">待重启</span>
    </Tip>
  );
}
