// What an account without tunnels sees: how a tunnel works, and the way to the first one.
import { Button } from 'antd';
import { open_dashboard } from '../../lib/dashboard';
import { Icon } from '../../ui/Icon';
import type { IconName } from '../../ui/icons';

const STOPS: IconName[] = ['monitor', 'server', 'globe'];

/** This machine, a node and the public network, joined by moving links. */
function IntroPicture() {
  return (
    <div className="tn-intro-pic" aria-hidden="true">
      {STOPS.map((name, i) => (
        <div key={name} className="tn-intro-stop-wrap">
          {i > 0 && (
            <svg className="tn-intro-link" width="64" height="8" viewBox="0 0 64 8">
              <path className="tp-flow" d="M2 4h60" stroke="var(--mx-blue)" strokeWidth="2" strokeDasharray="6 4" strokeLinecap="round" />
            </svg>
          )}
          <span className={`tn-intro-stop tn-intro-stop-${i}`}>
            <Icon name={name} size={26} />
          </span>
        </div>
      ))}
    </div>
  );
}

export function TunnelsIntro({ onCreate }: { onCreate: () => void }) {
  return (
    <div className="tn-intro" data-testid="tunnels-intro">
      <IntroPicture />
      <h2 className="tn-intro-title">创建你的第一条隧道</h2>
      <p className="tn-intro-text">把本机的 NAS、远程桌面、SSH 等服务，经 Murvex 节点安全映射到公网，随时随地稳定访问。</p>
      <div className="tn-intro-actions">
        <Button type="primary" size="large" icon={<Icon name="plus" size={16} />} onClick={onCreate}>
          新建隧道
        </Button>
        <Button size="large" icon={<Icon name="book" size={16} />} onClick={() => void open_dashboard('', '已在浏览器中打开上手指南')}>
          快速上手指南
        </Button>
      </div>
    </div>
  );
}
