// A search box: the magnifier before the text, and a button that clears it.
import { Input } from 'antd';
import { Icon } from './Icon';

interface Props {
  className: string;
  value: string;
  onChange: (text: string) => void;
  placeholder: string;
  'aria-label': string;
}

export function SearchInput({ className, value, onChange, placeholder, 'aria-label': label }: Props) {
  return (
    <Input
      className={className}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      placeholder={placeholder}
      prefix={<Icon name="search" size={15} />}
      allowClear
      role="searchbox"
      aria-label={label}
    />
  );
}
