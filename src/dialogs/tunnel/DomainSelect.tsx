// The choice of a root domain for an HTTP or HTTPS mapping, searchable by its label. A list that
// could not be loaded says so, with "重试", never that the account has no domains.
import { Button, Select } from 'antd';
import { useMemo } from 'react';
import type { DomainRecord } from '../../lib/api/records';
import type { DomainChoices } from './service_lists';

export interface DomainSelectProps {
  value: number | '';
  onChange: (id: number) => void;
  domains: DomainChoices;
  status?: 'error';
}

export const domain_label = (d: DomainRecord): string => (d.note ? `${d.domain}（${d.note}）` : d.domain);

function placeholder({ list, loading, failed }: DomainChoices): string {
  if (loading) return '加载中…';
  if (list.length) return '选择顶级域名';
  return failed ? '域名列表加载失败' : '请先到控制台添加域名';
}

export function DomainSelect({ value, onChange, domains, status }: DomainSelectProps) {
  const options = useMemo(() => domains.list.map((d) => ({ value: d.id, label: domain_label(d) })), [domains.list]);
  const failed = domains.failed && !domains.loading;
  return (
    <>
      <Select<number>
        className="tn-domain-select"
        value={value === '' ? undefined : value}
        onChange={onChange}
        options={options}
        placeholder={placeholder(domains)}
        loading={domains.loading}
        status={status ?? (failed && !domains.list.length ? 'error' : undefined)}
        showSearch={{ optionFilterProp: 'label' }}
        popupMatchSelectWidth={false}
        aria-label="顶级域名"
      />
      {failed && (
        <div className="tn-domain-failed" role="alert">
          域名列表加载失败
          <Button size="small" type="link" onClick={domains.reload}>
            重试
          </Button>
        </div>
      )}
    </>
  );
}
