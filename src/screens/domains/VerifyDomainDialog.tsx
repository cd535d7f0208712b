// Has the service publish a TXT record under one of its built-in domains, for a DNS ownership check.
import { Button, Form, Input } from 'antd';
import { useLayoutEffect, useState } from 'react';
import { DialogFrame } from '../../dialogs/DialogFrame';
import { verify_domain } from '../../lib/api/endpoints';
import { api_outcome, refusal_text } from '../../lib/api/outcome';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { toast } from '../../lib/toast';
import { Icon } from '../../ui/Icon';
import type { DomainTarget } from './loader';
import { check_txt_record, check_txt_value, type FieldError } from './rules';
import { useShownTarget } from '../../lib/hooks/use_shown_target';

interface Props {
  target: DomainTarget | null;
  onClose: () => void;
  onDone: () => void;
}

interface Errors {
  record?: FieldError;
  value?: FieldError;
}

export function VerifyDomainDialog({ target, onClose, onDone }: Props) {
  const open = target !== null;
  const shown = useShownTarget(target);
  const [record, setRecord] = useState('');
  const [value, setValue] = useState('');
  const [errors, setErrors] = useState<Errors>({});
  // Keyed by the target: opening forgets a request of an earlier opening and drops its answer.
  const { busy, run } = useBusyGuard(target);
  const keep = useDropLate(target);

  useLayoutEffect(() => {
    if (!open) return;
    setRecord('');
    setValue('');
    setErrors({});
  }, [open]);

  const submit = () => {
    if (!target) return;
    const { id } = target;
    void run(async () => {
      const host = record.trim();
      const text = value.trim();
      const found = { record: check_txt_record(host), value: check_txt_value(text) };
      if (found.record || found.value) {
        setErrors(found);
        return;
      }
      const outcome = await keep(api_outcome(verify_domain(id, host, text)));
      if (outcome.kind === 'ok') {
        toast().success('验证记录已添加');
        onDone();
        onClose();
      } else {
        toast().error(refusal_text(outcome, '提交失败'));
      }
    });
  };

  const domain = shown?.domain ?? '';
  return (
    <DialogFrame
      open={open}
      title="验证 DNS 所有权"
      subtitle={`为根域名 ${domain} 添加 TXT 验证记录`}
      width={480}
      onClose={onClose}
      footer={
        <>
          <Button onClick={onClose}>取消</Button>
          <Button type="primary" loading={busy} onClick={submit}>
            确定
          </Button>
        </>
      }
    >
      <div className="mx-dom-warn" role="note">
        <Icon name="info" size={16} />
        <span>验证记录添加后仅有 5 分钟有效期，到期后将自动删除。请在有效期内完成 DNS 所有权验证。</span>
      </div>
      <Form layout="vertical" component="div" className="mx-dom-form">
        <Form.Item label="解析类型" required>
          <div className="mx-dom-fixed">
            <b>TXT</b>
            <span>仅支持 TXT</span>
          </div>
        </Form.Item>
        <Form.Item label="主机记录" required validateStatus={errors.record ? 'error' : undefined} help={errors.record}>
          <div className="mx-dom-host">
            <Input
              className="mx-mono"
              value={record}
              placeholder="如 _murvex"
              onChange={(e) => {
                setRecord(e.target.value);
                setErrors((x) => ({ ...x, record: null }));
              }}
            />
            <span className="mx-dom-suffix" title={`.${domain}`}>
              .{domain}
            </span>
          </div>
        </Form.Item>
        <Form.Item label="记录值" required validateStatus={errors.value ? 'error' : undefined} help={errors.value}>
          <Input.TextArea
            rows={3}
            value={value}
            placeholder="请输入 TXT 记录值"
            onChange={(e) => {
              setValue(e.target.value);
              setErrors((x) => ({ ...x, value: null }));
            }}
          />
        </Form.Item>
      </Form>
    </DialogFrame>
  );
}
