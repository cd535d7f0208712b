// The fields of one mapping card in the creation dialog.
import { is_web_protocol } from '../../../lib/api/port_relation';
import { EntryProtocol, EntryText, entry_text, type FieldTexts } from '../../../dialogs/tunnel/EntryField';
import { Field, FieldRow } from '../../../dialogs/tunnel/Field';
import type { EntryFieldsProps } from '../../../dialogs/tunnel/MappingCard';
import { DomainFields, WebAccessFields, type WebAccessTexts } from '../../../dialogs/tunnel/WebMappingFields';

const WEB_TEXTS: WebAccessTexts = {
  user: { label: '网页访问用户名（选填）', aria: '网页访问用户名', placeholder: 'HTTP Basic Auth' },
  pass: { label: '网页访问密码（选填）', aria: '网页访问密码', placeholder: 'HTTP Basic Auth' },
  crt: { label: 'Crt 证书路径', placeholder: '证书文件路径' },
  key: { label: 'Key 密钥路径', placeholder: '密钥文件路径' },
};

const LOCAL_IP: FieldTexts = { label: '本地 IP', placeholder: '127.0.0.1' };
const LOCAL_PORT: FieldTexts = { label: '本地端口', placeholder: '如 8096' };
const REMOTE_PORT: FieldTexts = { label: '远程端口（选填）', aria: '远程端口', placeholder: '自动分配' };
const REMARK: FieldTexts = { label: '备注（选填）', aria: '备注', placeholder: '便于识别，如 Emby' };

export function CreateMappingFields(props: EntryFieldsProps & { udpDisabled: boolean }) {
  const { entry, onChange } = props;
  const local_port = <EntryText {...entry_text(props, 'local_port')} kind="port" texts={LOCAL_PORT} required />;
  return (
    <div className="tn-fields">
      <EntryText {...entry_text(props, 'local_ip')} texts={LOCAL_IP} required />
      <Field label="传输协议">
        <EntryProtocol value={entry.protocol} onChange={onChange} udpDisabled={props.udpDisabled} />
      </Field>
      {is_web_protocol(entry.protocol) ? (
        <>
          <DomainFields {...props} />
          {local_port}
          <WebAccessFields {...props} texts={WEB_TEXTS} />
        </>
      ) : (
        <FieldRow>
          {local_port}
          <EntryText {...entry_text(props, 'remote_port')} kind="port" texts={REMOTE_PORT} />
        </FieldRow>
      )}
      <EntryText {...entry_text(props, 'remark')} texts={REMARK} />
    </div>
  );
}
