// The domains screen's data: the account's root domains in the service's order.
import { api_data_or_null } from '../../lib/api/client';
import { get_domains } from '../../lib/api/endpoints';

export interface DomainView {
  id: number;
  domain: string;
  note: string;
  type: number;
  isSystem: boolean;
  createdTime?: number;
}
/** The domain a dialog acts on. */
export type DomainTarget = Pick<DomainView, 'id' | 'domain'>;

export interface DomainsPageData {
  domains: DomainView[];
}

export async function load_domains_page(): Promise<DomainsPageData> {
  const list = await api_data_or_null(get_domains());
  return {
    domains: (Array.isArray(list) ? list : []).map((d) => ({
      id: d.id,
      domain: d.domain,
      note: d.note ?? '',
      type: d.type,
      isSystem: d.type === 2,
      createdTime: d.created_time,
    })),
  };
}
