// Adds one of the user's ICP-filed root domains, with an optional short note.
import { Input } from 'antd';
import { DialogActions, DialogFrame } from '../../dialogs/DialogFrame';
import { Field } from '../../dialogs/tunnel/Field';
import { add_domain } from '../../lib/api/endpoints';
import { api_outcome } from '../../lib/api/outcome';
import { useDialogRequest } from '../../dialogs/use_dialog_request';
import { useOpening } from '../../lib/hooks/use_opening';
import { report_change } from './report';
import { check_note, check_root_domain } from './rules';
import { useDialogFields } from './use_dialog_fields';
import '../../dialogs/tunnel/tunnel_dialogs.css';

interface Props {
  open: boolean;
  onClose: () => void;
  /** After the service took the domain: the screen loads its list again. */
  onDone: () => void;
}

const FIELDS = ['url', 'note'] as const;

/** Each opening starts with empty fields. */
export function AddDomainDialog(props: Props) {
  const opening = useOpening(props.open);
  return <AddDomainForm key={opening} {...props} />;
}

function AddDomainForm({ open, onClose, onDone }: Props) {
  const fields = useDialogFields(FIELDS);
  const { busy, send } = useDialogRequest();

  const submit = () =>
    send(async (keep) => {
      const url = fields.values.url.trim();
      const note = fields.values.note.trim();
      if (!fields.passes({ url: check_root_domain(url), note: check_note(note) })) return;
      const outcome = await keep(api_outcome(add_domain(url, note || undefined)));
      report_change(outcome, '域名已添加', '添加失败', () => {
        onDone();
        onClose();
      });
    });

  return (
    <DialogFrame
      open={open}
      title="添加域名"
      subtitle="添加你已 ICP 备案的根域名，后续可用于绑定 HTTP/HTTPS 端口的公网子域名；备案校验时间较长，请耐心等待。"
      busy={busy}
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={<DialogActions onCancel={onClose} confirmText="确定" onConfirm={submit} busy={busy} />}
    >
      <div className="tn-fields">
        <Field label="已 ICP 备案根域名" required error={fields.error('url')}>
          <Input placeholder="如 example.com" aria-label="已 ICP 备案根域名" {...fields.input('url')} />
        </Field>
        <Field label="域名备注" optional error={fields.error('note')}>
          <Input placeholder="便于识别，最多 8 字" aria-label="域名备注" {...fields.input('note')} />
        </Field>
      </div>
    </DialogFrame>
  );
}
