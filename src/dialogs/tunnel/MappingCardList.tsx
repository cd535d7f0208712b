// The mapping entries of a form as a list of cards, each with its own fields, then the button that
// adds an entry. The list itself renders only when entries are added or removed.
import type { ReactNode } from 'react';
import { Icon } from '../../ui/Icon';
import { MappingCard, type EntryFields } from './MappingCard';
import { useEntries, type MappingEntries } from './mapping_entries';

export interface MappingCardListProps {
  store: MappingEntries;
  /** Removes an entry (the same function between renders); the "−" button is hidden or disabled
   *  (as given) while only one is left. */
  onRemove: (key: number) => void;
  lastRemove: 'hidden' | 'disabled';
  /** The fields of one open card (the same function between renders). */
  fields: EntryFields;
  /** The add button's text after its icon, for the number of entries. */
  addLabel: (count: number) => ReactNode;
}

export function MappingCardList({ store, onRemove, lastRemove, fields, addLabel }: MappingCardListProps) {
  const keys = useEntries(store, (s) => s.keys);
  return (
    <div className="tn-map-list">
      {keys.map((key) => (
        <MappingCard key={key} store={store} entryKey={key} remove={keys.length > 1 ? onRemove : lastRemove} fields={fields} />
      ))}
      <button type="button" className="tn-map-add" onClick={() => store.add()}>
        <Icon name="plus" size={15} />
        {addLabel(keys.length)}
      </button>
    </div>
  );
}
