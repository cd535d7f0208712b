// Asks before logging out; confirming closes the dialog and runs the logout.
import { ConfirmDialog } from '../../dialogs/ConfirmDialog';

export function LogoutConfirmDialog({ open, onClose, onConfirm }: { open: boolean; onClose: () => void; onConfirm: () => void }) {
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
