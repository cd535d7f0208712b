// The domains screen without any domain: a globe and a cloud joined through the logo, and a way in.
import { Button } from 'antd';
import { Icon } from '../../ui/Icon';
import { Logo } from '../../ui/Logo';

export function DomainsEmpty({ onAdd }: { onAdd: () => void }) {
  return (
    <div className="mx-dom-empty" data-testid="domains-empty">
      <div className="mx-dom-empty-art" aria-hidden="true">
        <span className="mx-dom-empty-end">
          <Icon name="globe" size={26} color="var(--mx-blue)" />
        </span>
        <i className="mx-dom-empty-link" />
        <Logo size={40} />
        <i className="mx-dom-empty-link" />
        <span className="mx-dom-empty-end">
          <Icon name="cloud" size={26} color="var(--mx-cyan)" />
        </span>
      </div>
      <h3 className="mx-dom-empty-title">添加你的第一个域名</h3>
      <p className="mx-dom-empty-text">添加已 ICP 备案的根域名并验证所有权后，即可把它用于 HTTP/HTTPS 端口的公网子域名访问。</p>
      <Button type="primary" icon={<Icon name="plus" size={16} />} onClick={onAdd}>
        添加域名
      </Button>
    </div>
  );
}
