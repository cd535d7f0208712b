// The page's tooltip: the component kit's, closed as soon as a modal dialog or a drawer opens, so
// that it never stays above their masks. Of tooltips inside one another only the innermost shown
// one shows. `CutText` is one line of text, cut with an ellipsis when it does not fit, whose
// tooltip (only then) is the whole text.
import { Tooltip, type TooltipProps } from 'antd';
import { createContext, useContext, useEffect, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { on_overlay_opened } from './overlay_watch';

/** Tells the tooltip around this one that one inside it shows (+1) or no longer does (-1). */
const InnerShown = createContext<((change: 1 | -1) => void) | null>(null);

interface TipProps {
  title: ReactNode;
  children: ReactElement;
  placement?: TooltipProps['placement'];
  /** Asked when the tooltip would open; false keeps it closed. */
  allow?: () => boolean;
}

export function Tip({ title, children, placement, allow }: TipProps) {
  const [open, setOpen] = useState(false);
  const [inner, setInner] = useState(0);
  const outer = useContext(InnerShown);
  const shown = open && inner === 0;
  useEffect(() => (open ? on_overlay_opened(() => setOpen(false)) : undefined), [open]);
  useEffect(() => {
    if (!shown || !outer) return;
    outer(1);
    return () => outer(-1);
  }, [shown, outer]);
  const [report] = useState(() => (change: 1 | -1) => setInner((n) => n + change));
  if (title === undefined || title === null || title === '') return children;
  return (
    <InnerShown.Provider value={report}>
      <Tooltip title={title} placement={placement} open={shown} onOpenChange={(next) => setOpen(next && (allow?.() ?? true))}>
        {children}
      </Tooltip>
    </InnerShown.Provider>
  );
}

interface CutTextProps {
  text: string;
  className?: string;
  /** What the tooltip shows when the text is cut; the text itself by default. */
  full?: ReactNode;
}

/** One line with an ellipsis where it is cut; the tooltip shows the whole text only when it is cut. */
export function CutText({ text, className, full }: CutTextProps) {
  const ref = useRef<HTMLSpanElement>(null);
  const cut = () => {
    const el = ref.current;
    return !!el && el.scrollWidth > el.clientWidth;
  };
  return (
    <Tip title={full ?? text} allow={cut}>
      <span ref={ref} className={className ? `mx-cut ${className}` : 'mx-cut'}>
        {text}
      </span>
    </Tip>
  );
}
