// The account's root domains: search, refresh, add, and per row a DNS check (built-in domains) or
// a deletion (the user's own).
import { Button, Input } from 'antd';
import { useState } from 'react';
import { useKeptData } from '../../lib/hooks/use_kept_data';
import { useRefresh } from '../../lib/hooks/use_refresh';
import { useRevalidate } from '../../lib/hooks/use_revalidate';
import { format_date_time } from '../../lib/format';
import { Icon } from '../../ui/Icon';
import { ScreenHeader } from '../../ui/ScreenHeader';
import { StaleNotice } from '../../ui/StaleNotice';
import { AddDomainDialog } from './AddDomainDialog';
import { DeleteDomainDialog } from './DeleteDomainDialog';
import { DomainsEmpty } from './DomainsEmpty';
import { DOMAINS_DATA_KEY, type DomainTarget, type DomainsPageData } from './loader';
import { filter_domains } from './search';
import { VerifyDomainDialog } from './VerifyDomainDialog';
import './domains.css';

export function DomainsScreen() {
  const data = useKeptData<DomainsPageData>(DOMAINS_DATA_KEY);
  const { domains } = data;
  const [search, setSearch] = useState('');
  const [adding, setAdding] = useState(false);
  const [verifying, setVerifying] = useState<DomainTarget | null>(null);
  const [deleting, setDeleting] = useState<DomainTarget | null>(null);
  const revalidate = useRevalidate();
  const refreshing = useRefresh('已刷新');

  const reload = () => void revalidate().catch((e) => console.error('domains reload failed', e));

  const rows = filter_domains(domains, search);
  const add = () => setAdding(true);
  return (
    <div className="mx-screen" data-screen="domains">
      <ScreenHeader title="域名管理" sub={domains.length === 0 ? '还没有域名 · 添加后在这里统一管理' : `共 ${domains.length} 个域名`} />
      <div className="mx-screen-body">
        <StaleNotice />
        <div className="mx-dom-toolbar">
          <Input
            className="mx-dom-search"
            prefix={<Icon name="search" size={16} color="var(--mx-sub)" />}
            placeholder="搜索根域名 / 备注…"
            aria-label="搜索域名"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
          <Button icon={<Icon name="refresh" size={16} />} loading={refreshing.busy} onClick={refreshing.refresh}>
            刷新
          </Button>
          <Button type="primary" icon={<Icon name="plus" size={16} />} onClick={add}>
            添加域名
          </Button>
        </div>
        <div className="mx-dom-card">
          <table className="mx-dom-table">
            <thead>
              <tr>
                <th>根域名</th>
                <th>域名备注</th>
                <th>创建时间</th>
                <th>操作</th>
              </tr>
            </thead>
            <tbody>
              {domains.length === 0 ? (
                <tr>
                  <td colSpan={4}>
                    <DomainsEmpty onAdd={add} />
                  </td>
                </tr>
              ) : (
                rows.map((d) => (
                  <tr key={d.id} data-domain-id={d.id}>
                    <td className="mx-dom-name">{d.domain}</td>
                    <td className={d.note ? 'mx-dom-note' : 'mx-dom-note mx-dim'}>{d.note || '—'}</td>
                    <td className="mx-dom-time">{format_date_time(d.createdTime) || '—'}</td>
                    <td className="mx-dom-act">
                      {d.isSystem ? (
                        <Button type="link" size="small" onClick={() => setVerifying({ id: d.id, domain: d.domain })}>
                          验证 DNS
                        </Button>
                      ) : (
                        <Button type="link" size="small" danger onClick={() => setDeleting({ id: d.id, domain: d.domain })}>
                          删除
                        </Button>
                      )}
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
          <div className="mx-dom-foot" data-testid="domains-count">
            {search ? `显示 ${rows.length} / ${domains.length} 条` : `共 ${domains.length} 条`}
          </div>
        </div>
      </div>
      <AddDomainDialog open={adding} onClose={() => setAdding(false)} onDone={reload} />
      <VerifyDomainDialog target={verifying} onClose={() => setVerifying(null)} onDone={reload} />
      <DeleteDomainDialog target={deleting} onClose={() => setDeleting(null)} onDone={reload} />
    </div>
  );
}
