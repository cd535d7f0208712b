// Small round state marks: a plain dot, and a tunnel's status dot with its colour, pulse and label.
import { TUNNEL_STATUS_META, type TunnelDisplayStatus } from '../lib/tunnels/display_status';
import { Tip } from './Tip';

interface DotProps {
  color: string;
  pulse?: boolean;
  title?: string;
  size?: number;
}

/**
 * A dot in `color`; `pulse` adds the live pulse (class "mx-live", paused while the page is
 * suspended); `title` is its tooltip and its accessible name.
 */
export function Dot({ color, pulse = false, title, size = 8 }: DotProps) {
  const dot = (
    <span
      className={pulse ? 'mx-dot mx-live' : 'mx-dot'}
      style={{ background: color, width: size, height: size }}
      role={title ? 'img' : undefined}
      aria-label={title || undefined}
    />
  );
  return title ? <Tip title={title}>{dot}</Tip> : dot;
}

/** On/off dot of a node or a port mapping. */
export function OnlineDot({ online, title }: { online: boolean; title?: string }) {
  return <Dot color={online ? 'var(--mx-green)' : 'var(--mx-gray-dot)'} title={title} />;
}

/** A tunnel's display status: its colour, its pulse, and its label as the tooltip. */
export function StatusDot({ status, size }: { status: TunnelDisplayStatus; size?: number }) {
  const meta = TUNNEL_STATUS_META[status];
  return <Dot color={meta.color} pulse={meta.pulse} title={meta.label} size={size} />;
}
