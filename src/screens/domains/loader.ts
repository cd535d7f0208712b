// The domains screen's data: the account's root domains in the service's order.
import { adapt_domains } from '../../lib/api/adapters';
import { get_domains } from '../../lib/api/endpoints';
import { service_data, type PartialData } from '../../lib/api/load';
import { load_keeping_shown } from '../../lib/shown_data';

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

export interface DomainsPageData extends PartialData {
  domains: DomainView[];
}

export const DOMAINS_DATA_KEY = 'domains';

export function load_domains_page(): Promise<DomainsPageData> {
  return load_keeping_shown(DOMAINS_DATA_KEY, async () => {
    const list = await service_data(get_domains(), adapt_domains);
    return {
      domains: list.map((d) => ({
        id: d.id,
        domain: d.domain,
        note: d.note ?? '',
        type: d.type ?? 0,
        isSystem: d.type === 2,
        createdTime: d.created_time ?? undefined,
      })),
      failed: [],
    };
  });
}
