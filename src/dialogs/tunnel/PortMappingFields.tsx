// The fields of one entry in the dialog that adds mappings to an existing tunnel.
import { Input } from 'antd';
import { is_web_protocol } from '../../lib/api/port_relation';
import { SegmentedControl } from '../../ui/SegmentedControl';
import { CertPathInput } from './CertPathInput';
import { DomainSelect } from './DomainSelect';
import { Field, FieldRow } from './Field';
import { bind_text, ORIGIN_OPTIONS, ProtocolChoice, type EntryFieldsProps } from './MappingCard';
import { PORT_MAX, PORT_MIN } from './rules';

export const PORT_INPUT = { type: 'number', min: PORT_MIN, max: PORT_MAX, step: 1, inputMode: 'numeric' } as const;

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
          <FieldRow>
            <Field label="访问用户名" optional error={errors.http_user}>
              <Input {...bind_text(props, 'http_user')} placeholder="网页 Basic Auth" aria-label="访问用户名" autoComplete="off" />
            </Field>
            <Field label="访问密码" optional error={errors.http_pass}>
              <Input.Password
                {...bind_text(props, 'http_pass')}
                placeholder="网页 Basic Auth"
                aria-label="访问密码"
                autoComplete="new-password"
              />
            </Field>
          </FieldRow>
          {entry.protocol === 'https' && (
            <Field label="源站协议" extra="本地服务用 HTTP / HTTPS">
              <SegmentedControl
                options={ORIGIN_OPTIONS}
                value={entry.originProtocol}
                onChange={(originProtocol) => onChange({ originProtocol })}
              />
            </Field>
          )}
          {entry.protocol === 'https' && entry.originProtocol === 'http' && (
            <>
              <Field label="证书路径 crt" required error={errors.crt_path}>
                <CertPathInput
                  {...bind_text(props, 'crt_path')}
                  onChange={(crt_path) => onChange({ crt_path }, 'crt_path')}
                  placeholder="本机证书文件路径（相对 / 绝对）"
                  aria-label="证书路径 crt"
                />
              </Field>
              <Field label="密钥路径 key" required error={errors.key_path}>
                <CertPathInput
                  {...bind_text(props, 'key_path')}
                  onChange={(key_path) => onChange({ key_path }, 'key_path')}
                  placeholder="本机密钥文件路径（相对 / 绝对）"
                  aria-label="密钥路径 key"
                />
              </Field>
            </>
          )}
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
