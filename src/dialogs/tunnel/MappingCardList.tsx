// The mapping entries of a form as a list of cards, each with its own fields, then the button that
// adds an entry.
import type { ReactNode } from 'react';
import { Icon } from '../../ui/Icon';
import { MappingCard, type EntryFieldsProps } from './MappingCard';
import type { MappingEntries } from './use_mapping_entries';

export interface MappingCardListProps {
  mappings: MappingEntries;
  /** Removes an entry; the "−" button is hidden or disabled (as given) while only one is left. */
  onRemove: (key: number) => void;
  lastRemove: 'hidden' | 'disabled';
  /** The fields of one open card. */
  fields: (props: Pick<EntryFieldsProps, 'entry' | 'errors' | 'onChange'>) => ReactNode;
  /** The add button's text after its icon. */
  addLabel: ReactNode;
}

export function MappingCardList({ mappings, onRemove, lastRemove, fields, addLabel }: MappingCardListProps) {
  const { entries, openKey, errors } = mappings;
  return (
    <div className="tn-map-list">
      {entries.map((entry) => (
        <MappingCard
          key={entry.key}
          entry={entry}
          open={openKey === entry.key}
          onToggle={() => mappings.toggle(entry.key)}
          remove={entries.length > 1 ? () => onRemove(entry.key) : lastRemove}
          hasError={!!errors[entry.key]}
        >
          {fields({
            entry,
            errors: errors[entry.key] ?? {},
            onChange: (patch, field) => mappings.update(entry.key, patch, field),
          })}
        </MappingCard>
      ))}
      <button type="button" className="tn-map-add" onClick={mappings.add}>
        <Icon name="plus" size={15} />
        {addLabel}
      </button>
    </div>
  );
}
