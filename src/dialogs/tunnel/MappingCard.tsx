// The port-mapping entries of a form as cards: a summary line that opens or folds the card, and
// the entry's fields while it is open. Entries carry a key of their own, so removing one card never
// hands its open state or its errors to another.
import type { ReactNode } from 'react';
import type { DomainRecord } from '../../lib/api/records';
import { default_port_mapping, type MappingProtocol, type PortMappingInput } from '../../lib/api/port_relation';
import { Icon } from '../../ui/Icon';
import { SegmentedControl, type SegOption } from '../../ui/SegmentedControl';
import { ProtoChip } from './ProtoChip';
import type { MappingErrors } from './rules';

export interface MappingEntry extends PortMappingInput {
  key: number;
}

let next_key = 1;

export function new_entry(): MappingEntry {
  return { ...default_port_mapping(), key: next_key++ };
}

/** The local address of the summary line: the IP (127.0.0.1 when empty) and the port once entered. */
export function summary_address(m: Pick<PortMappingInput, 'local_ip' | 'local_port'>): string {
  const ip = m.local_ip || '127.0.0.1';
  return m.local_port ? `${ip}:${m.local_port}` : ip;
}

export interface MappingCardProps {
  entry: MappingEntry;
  open: boolean;
  onToggle: () => void;
  /** The "−" button: absent, disabled, or removing the entry. */
  remove: 'hidden' | 'disabled' | (() => void);
  hasError?: boolean;
  children: ReactNode;
}

export function MappingCard({ entry, open, onToggle, remove, hasError, children }: MappingCardProps) {
  return (
    <div className={['tn-map-card', open ? 'open' : '', hasError ? 'has-error' : ''].filter(Boolean).join(' ')} data-mapping={entry.key}>
      <div
        className="tn-map-sum"
        role="button"
        tabIndex={0}
        aria-expanded={open}
        onClick={onToggle}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            onToggle();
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
                if (typeof remove === 'function') remove();
              }}
            >
              −
            </button>
          )}
          <Icon name="chevD" size={16} className="tn-map-chev" />
        </span>
      </div>
      {open && <div className="tn-map-body">{children}</div>}
    </div>
  );
}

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
  const options = udpDisabled ? PROTOCOL_OPTIONS.map((o) => (o.value === 'udp' ? { ...o, disabled: true } : o)) : PROTOCOL_OPTIONS;
  return <SegmentedControl options={options} value={value} onChange={(p) => onChange?.(p)} disabled={disabled} />;
}

/** What the fields of one entry are given. */
export interface EntryFieldsProps {
  entry: MappingEntry;
  errors: MappingErrors;
  onChange: (patch: Partial<PortMappingInput>, field?: keyof MappingErrors) => void;
  domains: DomainRecord[];
  domainsLoading: boolean;
}

/** Value, change and error look of one text field of an entry. */
export function bind_text(props: EntryFieldsProps, field: keyof MappingErrors & keyof PortMappingInput) {
  return {
    value: String(props.entry[field] ?? ''),
    onChange: (e: { target: { value: string } }) => props.onChange({ [field]: e.target.value }, field),
    status: props.errors[field] ? ('error' as const) : undefined,
  };
}
