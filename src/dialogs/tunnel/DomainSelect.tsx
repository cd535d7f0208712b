// The choice of a root domain for an HTTP or HTTPS mapping, searchable by its label.
import { Select } from 'antd';
import { useMemo } from 'react';
import type { DomainRecord } from '../../lib/api/records';

export interface DomainSelectProps {
  value: number | '';
  onChange: (id: number) => void;
  domains: DomainRecord[];
  loading: boolean;
  status?: 'error';
}

export const domain_label = (d: DomainRecord): string => (d.note ? `${d.domain}（${d.note}）` : d.domain);

export function DomainSelect({ value, onChange, domains, loading, status }: DomainSelectProps) {
  const options = useMemo(() => domains.map((d) => ({ value: d.id, label: domain_label(d) })), [domains]);
  const placeholder = loading ? '加载中…' : domains.length ? '选择顶级域名' : '请先到控制台添加域名';
  return (
    <Select<number>
      className="tn-domain-select"
      value={value === '' ? undefined : value}
      onChange={onChange}
      options={options}
      placeholder={placeholder}
      loading={loading}
      status={status}
      showSearch={{ optionFilterProp: 'label' }}
      popupMatchSelectWidth={false}
      aria-label="顶级域名"
    />
  );
}
