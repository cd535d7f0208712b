// The choice of a root domain for an HTTP or HTTPS mapping, searchable by its label. A list that
// could not be loaded says so, with "重试", never that the account has no domains; the domains of an
// earlier load stay offered under that failure.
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

function placeholder({ known, failed }: DomainChoices): string {
  if (known?.length) return '选择顶级域名';
  if (failed) return '域名列表加载失败';
  return known ? '请先到控制台添加域名' : '加载中…';
}

export function DomainSelect({ value, onChange, domains, status }: DomainSelectProps) {
  const { known, failed } = domains;
  const options = useMemo(() => (known ?? []).map((d) => ({ value: d.id, label: domain_label(d) })), [known]);
  return (
    <>
      <Select<number>
        className="tn-domain-select"
        value={value === '' ? undefined : value}
        onChange={onChange}
        options={options}
        placeholder={placeholder(domains)}
        loading={known === null && !failed}
        status={status ?? (failed && !known?.length ? 'error' : undefined)}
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
