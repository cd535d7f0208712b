// The fields an HTTP or HTTPS mapping adds: its public domain, the optional basic-auth pair, and for
// HTTPS the origin's protocol with the certificate and key paths. Each form gives its own texts.
import { EntryDomain, EntryOrigin, EntryText, entry_text, type FieldTexts } from './EntryField';
import { FieldRow } from './Field';
import type { EntryFieldsProps } from './MappingCard';

export interface WebAccessTexts {
  user: FieldTexts;
  pass: FieldTexts;
  /** A note beside the origin protocol's label. */
  originNote?: string;
  crt: FieldTexts;
  key: FieldTexts;
}

const SUB_DOMAIN: FieldTexts = { label: '子域名', placeholder: '如 home 或 api.v1' };

/** The sub-domain and the account's domain it goes under. */
export function DomainFields(props: EntryFieldsProps) {
  return (
    <FieldRow>
      <EntryText {...entry_text(props, 'sub_domain')} texts={SUB_DOMAIN} required />
      <EntryDomain value={props.entry.domain_id} error={props.errors.domain_id} onChange={props.onChange} domains={props.domains} />
    </FieldRow>
  );
}

/** The basic-auth pair, then for HTTPS the origin's protocol and, for an HTTP origin, the certificate files. */
export function WebAccessFields(props: EntryFieldsProps & { texts: WebAccessTexts }) {
  const { entry, texts } = props;
  return (
    <>
      <FieldRow>
        <EntryText {...entry_text(props, 'http_user')} texts={texts.user} />
        <EntryText {...entry_text(props, 'http_pass')} kind="password" texts={texts.pass} />
      </FieldRow>
      {entry.protocol === 'https' && <EntryOrigin value={entry.originProtocol} onChange={props.onChange} note={texts.originNote} />}
      {entry.protocol === 'https' && entry.originProtocol === 'http' && (
        <>
          <EntryText {...entry_text(props, 'crt_path')} kind="path" texts={texts.crt} required />
          <EntryText {...entry_text(props, 'key_path')} kind="path" texts={texts.key} required />
        </>
      )}
    </>
  );
}
