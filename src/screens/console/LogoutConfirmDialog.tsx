// Asks before logging out. Confirming runs the logout, and the dialog stays open and busy until
// it has ended (the host may take a while to clear the keyring): a failure shows its toast there,
// and the logout is never sent twice.
import { ConfirmDialog } from '../../dialogs/ConfirmDialog';

interface Props {
  open: boolean;
  onClose: () => void;
  /** The logout; the dialog waits for it. */
  onConfirm: () => Promise<void>;
}

export function LogoutConfirmDialog({ open, onClose, onConfirm }: Props) {
  return (
    <ConfirmDialog
      open={open}
      title="确认退出登录？"
      body="退出后本机运行中的隧道将全部停止，需重新登录后再启动。"
      confirmText="退出登录"
      danger
      onConfirm={onConfirm}
      onClose={onClose}
    />
  );
}
