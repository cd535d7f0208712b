// The fields of one mapping card in the creation dialog.
import { Input } from 'antd';
import { is_web_protocol } from '../../../lib/api/port_relation';
import { SegmentedControl } from '../../../ui/SegmentedControl';
import { CertPathInput } from '../../../dialogs/tunnel/CertPathInput';
import { DomainSelect } from '../../../dialogs/tunnel/DomainSelect';
import { Field, FieldRow } from '../../../dialogs/tunnel/Field';
import { bind_text, ORIGIN_OPTIONS, ProtocolChoice, type EntryFieldsProps } from '../../../dialogs/tunnel/MappingCard';
import { PORT_INPUT } from '../../../dialogs/tunnel/PortMappingFields';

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
          {local_port}
          <FieldRow>
            <Field label="网页访问用户名（选填）" error={errors.http_user}>
              <Input {...bind_text(props, 'http_user')} placeholder="HTTP Basic Auth" aria-label="网页访问用户名" autoComplete="off" />
            </Field>
            <Field label="网页访问密码（选填）" error={errors.http_pass}>
              <Input.Password
                {...bind_text(props, 'http_pass')}
                placeholder="HTTP Basic Auth"
                aria-label="网页访问密码"
                autoComplete="new-password"
              />
            </Field>
          </FieldRow>
          {entry.protocol === 'https' && (
            <Field label="源站协议">
              <SegmentedControl
                options={ORIGIN_OPTIONS}
                value={entry.originProtocol}
                onChange={(originProtocol) => onChange({ originProtocol })}
              />
            </Field>
          )}
          {entry.protocol === 'https' && entry.originProtocol === 'http' && (
            <>
              <Field label="Crt 证书路径" required error={errors.crt_path}>
                <CertPathInput
                  {...bind_text(props, 'crt_path')}
                  onChange={(crt_path) => onChange({ crt_path }, 'crt_path')}
                  placeholder="证书文件路径"
                  aria-label="Crt 证书路径"
                />
              </Field>
              <Field label="Key 密钥路径" required error={errors.key_path}>
                <CertPathInput
                  {...bind_text(props, 'key_path')}
                  onChange={(key_path) => onChange({ key_path }, 'key_path')}
                  placeholder="密钥文件路径"
                  aria-label="Key 密钥路径"
                />
              </Field>
            </>
          )}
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
