// The fields of one entry in the dialog that adds mappings to an existing tunnel.
import { Input } from 'antd';
import { is_web_protocol } from '../../lib/api/port_relation';
import { Field, FieldRow } from './Field';
import { bind_text, ProtocolChoice, type EntryFieldsProps } from './MappingCard';
import { PORT_MAX, PORT_MIN } from './rules';
import { DomainFields, WebAccessFields, type WebAccessTexts } from './WebMappingFields';

export const PORT_INPUT = { type: 'number', min: PORT_MIN, max: PORT_MAX, step: 1, inputMode: 'numeric' } as const;

const WEB_TEXTS: WebAccessTexts = {
  user: { label: '访问用户名', optional: true, placeholder: '网页 Basic Auth' },
  pass: { label: '访问密码', optional: true, placeholder: '网页 Basic Auth' },
  originNote: '本地服务用 HTTP / HTTPS',
  crt: { label: '证书路径 crt', placeholder: '本机证书文件路径（相对 / 绝对）' },
  key: { label: '密钥路径 key', placeholder: '本机密钥文件路径（相对 / 绝对）' },
};

export function PortMappingFields(props: EntryFieldsProps) {
  const { entry, errors, onChange } = props;
  const web = is_web_protocol(entry.protocol);
  const remark = (
    <Field label="备注" optional error={errors.remark}>
      <Input {...bind_text(props, 'remark')} placeholder="便于识别" aria-label="备注" />
    </Field>
  );
  return (
    <div className="tn-fields">
      <ProtocolChoice value={entry.protocol} onChange={(protocol) => onChange({ protocol })} />
      <FieldRow>
        <Field label="本地 IP" required error={errors.local_ip}>
          <Input {...bind_text(props, 'local_ip')} placeholder="127.0.0.1" aria-label="本地 IP" />
        </Field>
        <Field label="本地端口" required error={errors.local_port}>
          <Input {...bind_text(props, 'local_port')} {...PORT_INPUT} placeholder="请输入" aria-label="本地端口" />
        </Field>
      </FieldRow>
      {web ? (
        <>
          <DomainFields {...props} />
          <WebAccessFields {...props} texts={WEB_TEXTS} />
          {remark}
        </>
      ) : (
        <FieldRow>
          <Field label="远程端口" optional error={errors.remote_port}>
            <Input {...bind_text(props, 'remote_port')} {...PORT_INPUT} placeholder="自动分配" aria-label="远程端口" />
          </Field>
          {remark}
        </FieldRow>
      )}
    </div>
  );
}
