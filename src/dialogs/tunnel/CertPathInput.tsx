// A path of a file on this machine, typed or chosen with the shell's open-file dialog.
import { Button, Input } from 'antd';
import { inShell } from '../../lib/host';
import { host } from '../../lib/host/commands';
import { useDropLate } from '../../lib/hooks/use_drop_late';
import { Icon } from '../../ui/Icon';

export const CERT_FILE_FILTERS = [
  { name: '证书 / 密钥', extensions: ['crt', 'pem', 'cer', 'key'] },
  { name: '全部文件', extensions: ['*'] },
];

export interface CertPathInputProps {
  value: string;
  onChange: (path: string) => void;
  placeholder?: string;
  status?: 'error';
  'aria-label'?: string;
}

export function CertPathInput({ value, onChange, placeholder, status, 'aria-label': label }: CertPathInputProps) {
  const keep = useDropLate();
  const browse = async () => {
    try {
      const chosen = await keep(host.open_dialog<string | null>({ multiple: false, directory: false, filters: CERT_FILE_FILTERS }));
      if (typeof chosen === 'string' && chosen) onChange(chosen);
    } catch (e) {
      console.error('open file dialog failed', e);
    }
  };
  return (
    <div className="tn-path">
      <Input value={value} onChange={(e) => onChange(e.target.value)} placeholder={placeholder} status={status} aria-label={label} />
      {inShell() && (
        <Button className="tn-path-browse" onClick={browse} icon={<Icon name="external" size={14} />}>
          浏览
        </Button>
      )}
    </div>
  );
}
