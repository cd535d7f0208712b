// The fields of one mapping card in the creation dialog.
import { Input } from 'antd';
import { is_web_protocol } from '../../../lib/api/port_relation';
import { Field, FieldRow } from '../../../dialogs/tunnel/Field';
import { bind_text, ProtocolChoice, type EntryFieldsProps } from '../../../dialogs/tunnel/MappingCard';
import { PORT_INPUT } from '../../../dialogs/tunnel/PortMappingFields';
import { DomainFields, WebAccessFields, type WebAccessTexts } from '../../../dialogs/tunnel/WebMappingFields';

const WEB_TEXTS: WebAccessTexts = {
  user: { label: '网页访问用户名（选填）', aria: '网页访问用户名', placeholder: 'HTTP Basic Auth' },
  pass: { label: '网页访问密码（选填）', aria: '网页访问密码', placeholder: 'HTTP Basic Auth' },
  crt: { label: 'Crt 证书路径', placeholder: '证书文件路径' },
  key: { label: 'Key 密钥路径', placeholder: '密钥文件路径' },
};

export function CreateMappingFields(props: EntryFieldsProps & { udpDisabled: boolean }) {
  const { entry, errors, onChange } = props;
  const local_port = (
    <Field label="本地端口" required error={errors.local_port}>
      <Input {...bind_text(props, 'local_port')} {...PORT_INPUT} placeholder="如 8096" aria-label="本地端口" />
    </Field>
  );
  return (
    <div className="tn-fields">
      <Field label="本地 IP" required error={errors.local_ip}>
        <Input {...bind_text(props, 'local_ip')} placeholder="127.0.0.1" aria-label="本地 IP" />
      </Field>
      <Field label="传输协议">
        <ProtocolChoice value={entry.protocol} onChange={(protocol) => onChange({ protocol })} udpDisabled={props.udpDisabled} />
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
          <Field label="远程端口（选填）" error={errors.remote_port}>
            <Input {...bind_text(props, 'remote_port')} {...PORT_INPUT} placeholder="自动分配" aria-label="远程端口" />
          </Field>
        </FieldRow>
      )}
      <Field label="备注（选填）" error={errors.remark}>
        <Input {...bind_text(props, 'remark')} placeholder="便于识别，如 Emby" aria-label="备注" />
      </Field>
    </div>
  );
}
