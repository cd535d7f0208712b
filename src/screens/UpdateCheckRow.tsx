// The settings row that checks for an application update and opens the update dialog.
import { Button } from 'antd';
import { useState } from 'react';
import { useUpdate } from '../lib/update/UpdateProvider';
import { toast } from '../lib/toast';

export function UpdateCheckRow() {
  const { hasUpdate, checkNow, openModal } = useUpdate();
  const [busy, setBusy] = useState(false);

  const check = async () => {
    if (busy) return;
    if (hasUpdate) {
      openModal();
      return;
    }
    setBusy(true);
    const result = await checkNow();
    setBusy(false);
    if (result === 'found') openModal();
    else if (result === 'latest') toast().success('已是最新版本');
    else toast().error('检查更新失败，请稍后重试');
  };

  return (
    <div className="mx-set-row" data-row="update">
      <div>
        <div className="mx-set-title">
          检查更新
          {hasUpdate && <i className="mx-inline-dot" title="有可用更新" />}
        </div>
        <div className="mx-set-desc">检查并安装 Murvex 的新版本</div>
      </div>
      <Button loading={busy} onClick={check}>
        检查
      </Button>
    </div>
  );
}
