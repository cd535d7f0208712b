// Adds one of the user's ICP-filed root domains, with an optional short note.
import { Button, Form, Input, type InputRef } from 'antd';
import { useLayoutEffect, useRef, useState } from 'react';
import { DialogFrame } from '../../dialogs/DialogFrame';
import { add_domain } from '../../lib/api/endpoints';
import { api_outcome, refusal_text } from '../../lib/api/outcome';
import { useBusyGuard } from '../../lib/hooks/use_busy_guard';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { toast } from '../../lib/toast';
import { check_note, check_root_domain, type FieldError } from './rules';

interface Props {
  open: boolean;
  onClose: () => void;
  /** After the service took the domain: the screen loads its list again. */
  onDone: () => void;
}

interface Errors {
  url?: FieldError;
  note?: FieldError;
}

export function AddDomainDialog({ open, onClose, onDone }: Props) {
  const [url, setUrl] = useState('');
  const [note, setNote] = useState('');
  const [errors, setErrors] = useState<Errors>({});
  const first = useRef<InputRef>(null);
  const { busy, run } = useBusyGuard(open);
  const keep = useDropLate(open);

  useLayoutEffect(() => {
    if (!open) return;
    setUrl('');
    setNote('');
    setErrors({});
  }, [open]);

  const submit = () =>
    run(async () => {
      const domain = url.trim();
      const remark = note.trim();
      const found = { url: check_root_domain(domain), note: check_note(remark) };
      if (found.url || found.note) {
        setErrors(found);
        return;
      }
      const outcome = await keep(api_outcome(add_domain(domain, remark || undefined)));
      if (outcome.kind === 'ok') {
        toast().success('域名已添加');
        onDone();
        onClose();
      } else {
        toast().error(refusal_text(outcome, '添加失败'));
      }
    });

  return (
    <DialogFrame
      open={open}
      title="添加域名"
      subtitle="添加你已 ICP 备案的根域名，后续可用于绑定 HTTP/HTTPS 端口的公网子域名；备案校验时间较长，请耐心等待。"
      onClose={onClose}
      afterOpen={() => first.current?.focus()}
      footer={
        <>
          <Button onClick={onClose}>取消</Button>
          <Button type="primary" loading={busy} onClick={submit}>
            确定
          </Button>
        </>
      }
    >
      <Form layout="vertical" component="div" className="mx-dom-form">
        <Form.Item label="已 ICP 备案根域名" required validateStatus={errors.url ? 'error' : undefined} help={errors.url}>
          <Input
            ref={first}
            value={url}
            placeholder="如 example.com"
            onChange={(e) => {
              setUrl(e.target.value);
              setErrors((x) => ({ ...x, url: null }));
            }}
          />
        </Form.Item>
        <Form.Item
          label={
            <>
              域名备注<span className="mx-optional">选填</span>
            </>
          }
          validateStatus={errors.note ? 'error' : undefined}
          help={errors.note}
        >
          <Input
            value={note}
            placeholder="便于识别，最多 8 字"
            onChange={(e) => {
              setNote(e.target.value);
              setErrors((x) => ({ ...x, note: null }));
            }}
          />
        </Form.Item>
      </Form>
    </DialogFrame>
  );
}
