// The fields of a mapping card, each rendering only when its own value or message changes: typing
// in one field of a card renders that field and the card's summary line, not its other fields.
import { Input } from 'antd';
import { memo, type ReactNode } from 'react';
import type { DomainChoices } from './service_lists';
import type { MappingProtocol, PortMappingInput } from '../../lib/api/port_relation';
import { SegmentedControl } from '../../ui/SegmentedControl';
import { CertPathInput } from './CertPathInput';
import { DomainSelect } from './DomainSelect';
import { Field } from './Field';
import { ORIGIN_OPTIONS, ProtocolChoice, type EntryFieldsProps } from './MappingCard';
import { PortInput } from './PortInput';
import type { MappingField } from './rules';

type TextField = Exclude<MappingField, 'domain_id'>;

/** The texts of one field: its label, its accessible name (the label when absent), its placeholder. */
export interface FieldTexts {
  label: string;
  aria?: string;
  placeholder: string;
  /** Marks the field "选填" beside the label. */
  optional?: boolean;
}

export interface EntryTextProps {
  field: TextField;
  /** Port fields take digits only; a password is masked; a path can be chosen with the file dialog. */
  kind?: 'text' | 'port' | 'password' | 'path';
  texts: FieldTexts;
  required?: boolean;
  value: string;
  error: string | undefined;
  /** The card's change, the same function between renders. */
  onChange: EntryFieldsProps['onChange'];
}

/** One labelled text field of an entry. */
export const EntryText = memo(function EntryText({ field, kind = 'text', texts, required, value, error, onChange }: EntryTextProps) {
  const common = {
    value,
    placeholder: texts.placeholder,
    'aria-label': texts.aria ?? texts.label,
    status: error ? ('error' as const) : undefined,
  };
  const change = (e: { target: { value: string } }) => onChange({ [field]: e.target.value }, field);
  let control: ReactNode;
  if (kind === 'port') control = <PortInput {...common} onChange={change} />;
  else if (kind === 'password') control = <Input.Password {...common} onChange={change} autoComplete="new-password" />;
  else if (kind === 'path') control = <CertPathInput {...common} onChange={(path) => onChange({ [field]: path }, field)} />;
  else control = <Input {...common} onChange={change} autoComplete={field === 'http_user' ? 'off' : undefined} />;
  return (
    <Field label={texts.label} required={required} optional={texts.optional} error={error}>
      {control}
    </Field>
  );
});

/** Value, message and change of an entry's text field, for EntryText. */
export function entry_text(props: Pick<EntryFieldsProps, 'entry' | 'errors' | 'onChange'>, field: TextField) {
  return { field, value: String(props.entry[field] ?? ''), error: props.errors[field], onChange: props.onChange };
}

/** The entry's protocol. */
export const EntryProtocol = memo(function EntryProtocol({
  value,
  onChange,
  udpDisabled,
}: {
  value: MappingProtocol;
  onChange: EntryFieldsProps['onChange'];
  udpDisabled: boolean;
}) {
  return <ProtocolChoice value={value} onChange={(protocol) => onChange({ protocol })} udpDisabled={udpDisabled} />;
});

/** The root domain of an HTTP or HTTPS entry. */
export const EntryDomain = memo(function EntryDomain({
  value,
  error,
  onChange,
  domains,
}: {
  value: PortMappingInput['domain_id'];
  error: string | undefined;
  onChange: EntryFieldsProps['onChange'];
  domains: DomainChoices;
}) {
  return (
    <Field label="顶级域名" required error={error}>
      <DomainSelect
        value={value}
        onChange={(domain_id) => onChange({ domain_id }, 'domain_id')}
        domains={domains}
        status={error ? 'error' : undefined}
      />
    </Field>
  );
});

/** The protocol of an HTTPS entry's local service. */
export const EntryOrigin = memo(function EntryOrigin({
  value,
  onChange,
  note,
}: {
  value: PortMappingInput['originProtocol'];
  onChange: EntryFieldsProps['onChange'];
  note?: string;
}) {
  return (
    <Field label="源站协议" extra={note}>
      <SegmentedControl options={ORIGIN_OPTIONS} value={value} onChange={(originProtocol) => onChange({ originProtocol })} />
    </Field>
  );
});
