// One port-mapping entry of a form as a card: a summary line that opens or folds the card, and the
// entry's fields while it is open. The card follows its own entry in the form's entries, so it
// renders when that entry, its messages or its open state change, and not otherwise.
import { memo, useCallback, type ReactNode } from 'react';
import type { DomainChoices } from './service_lists';
import type { MappingProtocol, PortMappingInput } from '../../lib/api/port_relation';
import { Icon } from '../../ui/Icon';
import { SegmentedControl, type SegOption } from '../../ui/SegmentedControl';
import { entry_errors, useEntries, type MappingEntries, type MappingEntry } from './mapping_entries';
import { ProtoChip } from './ProtoChip';
import { has_errors, type MappingErrors, type MappingField } from './rules';

/** The local address of the summary line: the IP (127.0.0.1 when empty) and the port once entered. */
export function summary_address(m: Pick<PortMappingInput, 'local_ip' | 'local_port'>): string {
  const ip = m.local_ip || '127.0.0.1';
  return m.local_port ? `${ip}:${m.local_port}` : ip;
}

/** What the fields of one entry are given. */
export interface EntryFieldsProps {
  entry: MappingEntry;
  errors: MappingErrors;
  onChange: (patch: Partial<PortMappingInput>, field?: MappingField) => void;
  domains: DomainChoices;
}

/** The fields of an open card; keep the function the same between renders (useCallback). */
export type EntryFields = (props: Pick<EntryFieldsProps, 'entry' | 'errors' | 'onChange'>) => ReactNode;

export interface MappingCardProps {
  store: MappingEntries;
  entryKey: number;
  /** The "−" button: absent, disabled, or removing the entry (the same function between renders). */
  remove: 'hidden' | 'disabled' | ((key: number) => void);
  fields: EntryFields;
}

export const MappingCard = memo(function MappingCard({ store, entryKey, remove, fields }: MappingCardProps) {
  const entry = useEntries(store, (s) => s.entries.get(entryKey));
  const errors = useEntries(store, (s) => entry_errors(s, entryKey));
  const open = useEntries(store, (s) => s.openKey === entryKey);
  const onChange = useCallback(
    (patch: Partial<PortMappingInput>, field?: MappingField) => store.update(entryKey, patch, field),
    [store, entryKey],
  );
  if (!entry) return null;
  const toggle = () => store.toggle(entryKey);
  return (
    <div
      className={['tn-map-card', open ? 'open' : '', has_errors(errors) ? 'has-error' : ''].filter(Boolean).join(' ')}
      data-mapping={entryKey}
    >
      <div
        className="tn-map-sum"
        role="button"
        tabIndex={0}
        aria-expanded={open}
        onClick={toggle}
        onKeyDown={(e) => {
          // Keys pressed on the "−" button inside are that button's.
          if (e.target !== e.currentTarget) return;
          if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            toggle();
          }
        }}
      >
        <ProtoChip protocol={entry.protocol} />
        <span className="tn-map-addr">{summary_address(entry)}</span>
        {entry.remark && (
          <span className="tn-map-remark">
            <span className="tn-map-sep">·</span>
            {entry.remark}
          </span>
        )}
        <span className="tn-map-sum-end">
          {remove !== 'hidden' && (
            <button
              type="button"
              className="tn-map-del"
              title="删除端口"
              aria-label="删除端口"
              disabled={remove === 'disabled'}
              onClick={(e) => {
                e.stopPropagation();
                if (typeof remove === 'function') remove(entryKey);
              }}
            >
              −
            </button>
          )}
          <Icon name="chevD" size={16} className="tn-map-chev" />
        </span>
      </div>
      {open && <div className="tn-map-body">{fields({ entry, errors, onChange })}</div>}
    </div>
  );
});

export const PROTOCOL_OPTIONS: SegOption<MappingProtocol>[] = [
  { value: 'tcp', label: 'TCP' },
  { value: 'udp', label: 'UDP' },
  { value: 'http', label: 'HTTP' },
  { value: 'https', label: 'HTTPS' },
];

export const ORIGIN_OPTIONS: SegOption<'http' | 'https'>[] = [
  { value: 'http', label: 'HTTP' },
  { value: 'https', label: 'HTTPS' },
];

/** Why UDP cannot be chosen, shown over its disabled choice. */
export const NO_UDP_TEXT = '该节点不支持 UDP';

const NO_UDP_OPTIONS = PROTOCOL_OPTIONS.map((o) => (o.value === 'udp' ? { ...o, disabled: true, tooltip: NO_UDP_TEXT } : o));

/** The protocol of a mapping; UDP is disabled, with the reason over it, on a node without UDP. */
export function ProtocolChoice({
  value,
  onChange,
  udpDisabled = false,
  disabled = false,
}: {
  value: MappingProtocol;
  onChange?: (p: MappingProtocol) => void;
  udpDisabled?: boolean;
  disabled?: boolean;
}) {
  return (
    <SegmentedControl
      options={udpDisabled ? NO_UDP_OPTIONS : PROTOCOL_OPTIONS}
      value={value}
      onChange={(p) => onChange?.(p)}
      disabled={disabled}
    />
  );
}
