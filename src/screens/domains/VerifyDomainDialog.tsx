// Has the service publish a TXT record under one of its built-in domains, for a DNS ownership check.
import { Input } from 'antd';
import { DialogActions, DialogFrame } from '../../dialogs/DialogFrame';
import { Field } from '../../dialogs/tunnel/Field';
import { verify_domain } from '../../lib/api/endpoints';
import { api_outcome } from '../../lib/api/outcome';
import { useDialogRequest } from '../../dialogs/use_dialog_request';
import { useOpening } from '../../lib/hooks/use_opening';
import { useShownTarget } from '../../lib/hooks/use_shown_target';
import { Icon } from '../../ui/Icon';
import type { DomainTarget } from './loader';
import { report_change } from './report';
import { check_txt_record, check_txt_value } from './rules';
import { useDialogFields } from './use_dialog_fields';
import '../../dialogs/tunnel/tunnel_dialogs.css';

interface Props {
  target: DomainTarget | null;
  onClose: () => void;
  onDone: () => void;
}

const FIELDS = ['record', 'value'] as const;

/** Each opening starts with empty fields. */
export function VerifyDomainDialog(props: Props) {
  const opening = useOpening(props.target !== null);
  return <VerifyDomainForm key={opening} {...props} />;
}

function VerifyDomainForm({ target, onClose, onDone }: Props) {
  const shown = useShownTarget(target);
  const fields = useDialogFields(FIELDS);
  const { busy, send } = useDialogRequest();

  const submit = () => {
    if (!target) return;
    const { id } = target;
    void send(async (keep) => {
      const record = fields.values.record.trim();
      const value = fields.values.value.trim();
      if (!fields.passes({ record: check_txt_record(record), value: check_txt_value(value) })) return;
      const outcome = await keep(api_outcome(verify_domain(id, record, value)));
      report_change(outcome, '验证记录已添加', '提交失败', () => {
        onDone();
        onClose();
      });
    });
  };

  const domain = shown?.domain ?? '';
  return (
    <DialogFrame
      open={target !== null}
      title="验证 DNS 所有权"
      subtitle={`为根域名 ${domain} 添加 TXT 验证记录`}
      width={480}
      busy={busy}
      onClose={onClose}
      onSubmit={submit}
      footer={<DialogActions onCancel={onClose} confirmText="确定" onConfirm={submit} busy={busy} />}
    >
      <div className="mx-dom-warn" role="note">
        <Icon name="info" size={16} />
        <span>验证记录添加后仅有 5 分钟有效期，到期后将自动删除。请在有效期内完成 DNS 所有权验证。</span>
      </div>
      <div className="tn-fields">
        <Field label="解析类型" required hint="仅支持 TXT">
          <div className="tn-readonly">TXT</div>
        </Field>
        <Field label="主机记录" required error={fields.error('record')}>
          <div className="mx-dom-host">
            <Input placeholder="如 _murvex" aria-label="主机记录" {...fields.input('record')} />
            <span className="mx-dom-suffix" title={`.${domain}`}>
              .{domain}
            </span>
          </div>
        </Field>
        <Field label="记录值" required error={fields.error('value')}>
          <Input.TextArea rows={3} placeholder="请输入 TXT 记录值" aria-label="记录值" {...fields.input('value')} />
        </Field>
      </div>
    </DialogFrame>
  );
}
