// The fields an HTTP or HTTPS mapping adds: its public domain, the optional basic-auth pair, and for
// HTTPS the origin's protocol with the certificate and key paths. Each form gives its own texts.
import { Input } from 'antd';
import { SegmentedControl } from '../../ui/SegmentedControl';
import { CertPathInput } from './CertPathInput';
import { DomainSelect } from './DomainSelect';
import { Field, FieldRow } from './Field';
import { bind_text, ORIGIN_OPTIONS, type EntryFieldsProps } from './MappingCard';

/** The texts of one field: its label, its accessible name (the label when absent), its placeholder. */
export interface FieldTexts {
  label: string;
  aria?: string;
  placeholder: string;
  /** Marks the field "选填" beside the label. */
  optional?: boolean;
}

export interface WebAccessTexts {
  user: FieldTexts;
  pass: FieldTexts;
  /** A note beside the origin protocol's label. */
  originNote?: string;
  crt: FieldTexts;
  key: FieldTexts;
}

/** The certificate files of an HTTPS mapping with an HTTP origin, each with its texts. */
const CERT_FIELDS = [
  ['crt_path', 'crt'],
  ['key_path', 'key'],
] as const;

/** The sub-domain and the account's domain it goes under. */
export function DomainFields(props: EntryFieldsProps) {
  const { entry, errors, onChange } = props;
  return (
    <FieldRow>
      <Field label="子域名" required error={errors.sub_domain}>
        <Input {...bind_text(props, 'sub_domain')} placeholder="如 home 或 api.v1" aria-label="子域名" />
      </Field>
      <Field label="顶级域名" required error={errors.domain_id}>
        <DomainSelect
          value={entry.domain_id}
          onChange={(domain_id) => onChange({ domain_id }, 'domain_id')}
          domains={props.domains}
          loading={props.domainsLoading}
          status={errors.domain_id ? 'error' : undefined}
        />
      </Field>
    </FieldRow>
  );
}

/** The basic-auth pair, then for HTTPS the origin's protocol and, for an HTTP origin, the certificate files. */
export function WebAccessFields(props: EntryFieldsProps & { texts: WebAccessTexts }) {
  const { entry, errors, onChange, texts } = props;
  return (
    <>
      <FieldRow>
        <Field label={texts.user.label} optional={texts.user.optional} error={errors.http_user}>
          <Input
            {...bind_text(props, 'http_user')}
            placeholder={texts.user.placeholder}
            aria-label={texts.user.aria ?? texts.user.label}
            autoComplete="off"
          />
        </Field>
        <Field label={texts.pass.label} optional={texts.pass.optional} error={errors.http_pass}>
          <Input.Password
            {...bind_text(props, 'http_pass')}
            placeholder={texts.pass.placeholder}
            aria-label={texts.pass.aria ?? texts.pass.label}
            autoComplete="new-password"
          />
        </Field>
      </FieldRow>
      {entry.protocol === 'https' && (
        <Field label="源站协议" extra={texts.originNote}>
          <SegmentedControl
            options={ORIGIN_OPTIONS}
            value={entry.originProtocol}
            onChange={(originProtocol) => onChange({ originProtocol })}
          />
        </Field>
      )}
      {entry.protocol === 'https' &&
        entry.originProtocol === 'http' &&
        CERT_FIELDS.map(([field, own]) => (
          <Field key={field} label={texts[own].label} required error={errors[field]}>
            <CertPathInput
              {...bind_text(props, field)}
              onChange={(path) => onChange({ [field]: path }, field)}
              placeholder={texts[own].placeholder}
              aria-label={texts[own].aria ?? texts[own].label}
            />
          </Field>
        ))}
    </>
  );
}
