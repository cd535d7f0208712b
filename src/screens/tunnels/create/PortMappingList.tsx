// The creation dialog's mappings: one card per mapping, then the button that adds one.
import type { DomainRecord } from '../../../lib/api/records';
import { MappingCardList } from '../../../dialogs/tunnel/MappingCardList';
import type { MappingEntries } from '../../../dialogs/tunnel/use_mapping_entries';
import { CreateMappingFields } from './CreateMappingFields';

/** The count the add button shows as the ceiling; the service decides whether more are accepted. */
export const MAPPING_CEILING = 20;

interface Props {
  mappings: MappingEntries;
  udpDisabled: boolean;
  domains: DomainRecord[];
  domainsLoading: boolean;
}

export function PortMappingList({ mappings, udpDisabled, domains, domainsLoading }: Props) {
  return (
    <MappingCardList
      mappings={mappings}
      onRemove={mappings.remove}
      lastRemove="hidden"
      fields={(own) => <CreateMappingFields {...own} domains={domains} domainsLoading={domainsLoading} udpDisabled={udpDisabled} />}
      addLabel={
        <>
          添加新端口{' '}
          <span className="tn-map-count">
            （{mappings.entries.length} / {MAPPING_CEILING}）
          </span>
        </>
      }
    />
  );
}
