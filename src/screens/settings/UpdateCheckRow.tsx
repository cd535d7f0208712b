// The settings row that checks for an application update and opens the update dialog.
import { Button } from 'antd';
import { useUpdate } from '../../dialogs/update/UpdateProvider';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { toast } from '../../lib/toast';
import { Tip } from '../../ui/Tip';
import { SettingRow } from './SettingRow';

export function UpdateCheckRow() {
  const { hasUpdate, checkNow, openModal } = useUpdate();
  const { busy, run } = useBusyGuard();
  const keep = useDropLate();

  const check = () =>
    run(async () => {
      if (hasUpdate) {
        openModal();
        return;
      }
      const result = await keep(checkNow());
      if (result === 'found') openModal();
      else if (result === 'latest') toast().success('已是最新版本');
      else toast().error('检查更新失败，请稍后重试');
    });

  return (
    <SettingRow
      row="update"
      title={
        <>
          检查更新
          {hasUpdate && (
            <Tip title="有可用更新">
              <i className="mx-inline-dot" role="img" aria-label="有可用更新" />
            </Tip>
          )}
        </>
      }
      desc="检查并安装 Murvex 的新版本"
    >
      <Button loading={busy} onClick={check}>
        检查
      </Button>
    </SettingRow>
  );
}
