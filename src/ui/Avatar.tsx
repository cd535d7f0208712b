// The account's picture, or the person figure when there is none or it fails to load.
import { useState } from 'react';
import { Icon } from './Icon';

export function Avatar({ src, size = 40, ring = false }: { src?: string; size?: number; ring?: boolean }) {
  const [failed, setFailed] = useState<string | null>(null);
  const show = !!src && failed !== src;
  return (
    <span className={`mx-avatar${ring ? ' ring' : ''}`} style={{ width: size, height: size }}>
      {show ? (
        <img src={src} alt="" width={size} height={size} onError={() => setFailed(src!)} draggable={false} />
      ) : (
        <Icon name="user" size={Math.round(size * 0.55)} color="#fff" />
      )}
    </span>
  );
}
