// The creation dialog's mappings: one card per mapping, then the button that adds one.
import type { DomainRecord } from '../../../lib/api/records';
import { Icon } from '../../../ui/Icon';
import { MappingCard } from '../../../dialogs/tunnel/MappingCard';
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
  const { entries, openKey, errors } = mappings;
  return (
    <div className="tn-map-list">
      {entries.map((entry) => (
        <MappingCard
          key={entry.key}
          entry={entry}
          open={openKey === entry.key}
          onToggle={() => mappings.toggle(entry.key)}
          remove={entries.length > 1 ? () => mappings.remove(entry.key) : 'hidden'}
          hasError={!!errors[entry.key]}
        >
          <CreateMappingFields
            entry={entry}
            errors={errors[entry.key] ?? {}}
            onChange={(patch, field) => mappings.update(entry.key, patch, field)}
            domains={domains}
            domainsLoading={domainsLoading}
            udpDisabled={udpDisabled}
          />
        </MappingCard>
      ))}
      <button type="button" className="tn-map-add" onClick={mappings.add}>
        <Icon name="plus" size={15} />
        添加新端口{' '}
        <span className="tn-map-count">
          （{entries.length} / {MAPPING_CEILING}）
        </span>
      </button>
    </div>
  );
}
