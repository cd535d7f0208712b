// The creation dialog's mappings: one card per mapping, then the button that adds one.
import { memo, useCallback } from 'react';
import type { DomainChoices } from '../../../dialogs/tunnel/service_lists';
import type { EntryFields } from '../../../dialogs/tunnel/MappingCard';
import { MappingCardList } from '../../../dialogs/tunnel/MappingCardList';
import type { MappingEntries } from '../../../dialogs/tunnel/mapping_entries';
import { CreateMappingFields } from './CreateMappingFields';

/** The count the add button shows as the ceiling; the service decides whether more are accepted. */
export const MAPPING_CEILING = 20;

interface Props {
  mappings: MappingEntries;
  udpDisabled: boolean;
  domains: DomainChoices;
}

const add_label = (count: number) => (
  <>
    添加新端口{' '}
    <span className="tn-map-count">
      （{count} / {MAPPING_CEILING}）
    </span>
  </>
);

export const PortMappingList = memo(function PortMappingList({ mappings, udpDisabled, domains }: Props) {
  const remove = useCallback((key: number) => mappings.remove(key), [mappings]);
  const fields = useCallback<EntryFields>(
    (own) => <CreateMappingFields {...own} domains={domains} udpDisabled={udpDisabled} />,
    [domains, udpDisabled],
  );
  return <MappingCardList store={mappings} onRemove={remove} lastRemove="hidden" fields={fields} addLabel={add_label} />;
});
