// The creation dialog's tunnel name: the field keeps its own text and message, so typing renders
// this field alone; the dialog asks it for the name when "创建" is pressed.
import { Input } from 'antd';
import { useImperativeHandle, useState, type Ref } from 'react';
import { Field } from '../../../dialogs/tunnel/Field';
import { tunnel_name_rule } from '../../../dialogs/tunnel/rules';

export interface TunnelNameCheck {
  /** Shows the name's message, if any; answers the name as typed when it passes, else null. */
  check(): string | null;
}

export function TunnelNameField({ ref }: { ref: Ref<TunnelNameCheck> }) {
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  useImperativeHandle(ref, () => ({
    check: () => {
      const message = tunnel_name_rule(name);
      setError(message);
      return message ? null : name;
    },
  }));
  return (
    <Field label="隧道名称" required error={error}>
      <Input
        value={name}
        onChange={(e) => {
          setName(e.target.value);
          setError(null);
        }}
        placeholder="如 homelab"
        status={error ? 'error' : undefined}
        aria-label="隧道名称"
        data-autofocus=""
      />
    </Field>
  );
}
