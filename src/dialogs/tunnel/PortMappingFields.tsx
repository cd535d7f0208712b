// The fields of one entry in the dialog that adds mappings to an existing tunnel.
import { is_web_protocol } from '../../lib/api/port_relation';
import { EntryProtocol, EntryText, entry_text, type FieldTexts } from './EntryField';
import { FieldRow } from './Field';
import type { EntryFieldsProps } from './MappingCard';
import { DomainFields, WebAccessFields, type WebAccessTexts } from './WebMappingFields';

const WEB_TEXTS: WebAccessTexts = {
  user: { label: '访问用户名', optional: true, placeholder: '网页 Basic Auth' },
  pass: { label: '访问密码', optional: true, placeholder: '网页 Basic Auth' },
  originNote: '本地服务用 HTTP / HTTPS',
  crt: { label: '证书路径 crt', placeholder: '本机证书文件路径（相对 / 绝对）' },
  key: { label: '密钥路径 key', placeholder: '本机密钥文件路径（相对 / 绝对）' },
};

const LOCAL_IP: FieldTexts = { label: '本地 IP', placeholder: '127.0.0.1' };
const LOCAL_PORT: FieldTexts = { label: '本地端口', placeholder: '请输入' };
const REMOTE_PORT: FieldTexts = { label: '远程端口', optional: true, placeholder: '自动分配' };
const REMARK: FieldTexts = { label: '备注', optional: true, placeholder: '便于识别' };

export function PortMappingFields(props: EntryFieldsProps & { udpDisabled: boolean }) {
  const { entry, onChange } = props;
  const remark = <EntryText {...entry_text(props, 'remark')} texts={REMARK} />;
  return (
    <div className="tn-fields">
      <EntryProtocol value={entry.protocol} onChange={onChange} udpDisabled={props.udpDisabled} />
      <FieldRow>
        <EntryText {...entry_text(props, 'local_ip')} texts={LOCAL_IP} required />
        <EntryText {...entry_text(props, 'local_port')} kind="port" texts={LOCAL_PORT} required />
      </FieldRow>
      {is_web_protocol(entry.protocol) ? (
        <>
          <DomainFields {...props} />
          <WebAccessFields {...props} texts={WEB_TEXTS} />
          {remark}
        </>
      ) : (
        <FieldRow>
          <EntryText {...entry_text(props, 'remote_port')} kind="port" texts={REMOTE_PORT} />
          {remark}
        </FieldRow>
      )}
    </div>
  );
}
