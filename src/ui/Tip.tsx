// The page's tooltips: the component kit's, one at a time, shown by one `TipHost` at the page's
// root for whichever `Tip` the pointer rests on, so that a screen with hundreds of them renders
// none until one is needed. Of tips inside one another the innermost that may show shows (as with
// native titles). A tooltip closes as soon as a modal dialog or a drawer opens (it never stays
// above their masks), when the page scrolls, when its element goes, and on Escape, which then still
// closes the dialog or drawer under it: the tooltip never takes that key for itself. `CutText` is
// one line of text, cut with an ellipsis when it does not fit, whose tooltip (only then) is the
// whole text.
import { Tooltip, type TooltipProps } from 'antd';
import { flushSync } from 'react-dom';
import {
  cloneElement,
  createContext,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type MouseEvent,
  type ReactElement,
  type ReactNode,
} from 'react';
import { on_overlay_opened } from './overlay_watch';

type Placement = TooltipProps['placement'];

interface Entry {
  key: number;
  el: HTMLElement;
  title: ReactNode;
  placement: Placement;
  allow?: () => boolean;
  off: boolean;
}

interface TipApi {
  enter(entry: Entry): void;
  leave(key: number): void;
  /** A tip's title, placement or state changed: the tooltip follows while it shows. */
  update(key: number, patch: Pick<Entry, 'title' | 'placement' | 'allow' | 'off'>): void;
}

const TipContext = createContext<TipApi | null>(null);

/** As the component kit's tooltips wait. */
const ENTER_DELAY_MS = 100;
const LEAVE_DELAY_MS = 100;

interface Shown {
  key: number;
  title: ReactNode;
  placement: Placement;
  rect: { left: number; top: number; width: number; height: number };
}

export function TipHost({ children }: { children: ReactNode }) {
  const [shown, setShown] = useState<Shown | null>(null);
  const stack = useRef<Entry[]>([]);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const closed = useRef(false);

  const api = useMemo<TipApi>(() => {
    const show = () => {
      timer.current = null;
      stack.current = stack.current.filter((e) => e.el.isConnected);
      const top = [...stack.current].reverse().find((e) => !e.off && (e.allow?.() ?? true));
      if (!top) return setShown(null);
      const r = top.el.getBoundingClientRect();
      setShown({
        key: top.key,
        title: top.title,
        placement: top.placement,
        rect: { left: r.left, top: r.top, width: r.width, height: r.height },
      });
    };
    const later = (ms: number) => {
      if (timer.current !== null) clearTimeout(timer.current);
      // Tips that go with the host leave after its own clean-up: nothing is scheduled any more.
      timer.current = closed.current ? null : setTimeout(show, ms);
    };
    return {
      enter(entry) {
        stack.current = [...stack.current.filter((e) => e.key !== entry.key), entry];
        later(ENTER_DELAY_MS);
      },
      leave(key) {
        if (!stack.current.some((e) => e.key === key)) return;
        stack.current = stack.current.filter((e) => e.key !== key);
        later(LEAVE_DELAY_MS);
      },
      update(key, patch) {
        const at = stack.current.findIndex((e) => e.key === key);
        if (at < 0) return;
        stack.current[at] = { ...stack.current[at], ...patch };
        // Shown or not, the choice is made again now, unless it is about to be made anyway.
        if (timer.current === null) show();
      },
    };
  }, []);

  // Whatever opens over the page, or moves it, takes the tooltip away; so does Escape, before the
  // component kit looks for the topmost layer to close (a shown tooltip would be that layer and
  // swallow the key, leaving the dialog under it open).
  useEffect(() => {
    if (!shown) return;
    const hide = () => {
      stack.current = [];
      setShown(null);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key === 'Escape') flushSync(hide);
    };
    const stop = on_overlay_opened(hide);
    window.addEventListener('scroll', hide, true);
    window.addEventListener('keydown', escape, true);
    return () => {
      stop();
      window.removeEventListener('scroll', hide, true);
      window.removeEventListener('keydown', escape, true);
    };
  }, [shown]);

  useEffect(() => {
    closed.current = false;
    return () => {
      closed.current = true;
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = null;
    };
  }, []);

  return (
    <TipContext.Provider value={api}>
      {children}
      {shown && (
        <Tooltip key={shown.key} open title={shown.title} placement={shown.placement}>
          <span className="mx-tip-anchor" style={{ position: 'fixed', pointerEvents: 'none', ...shown.rect }} aria-hidden="true" />
        </Tooltip>
      )}
    </TipContext.Provider>
  );
}

interface TipProps {
  title: ReactNode;
  /** One element that takes mouse events (a disabled button does not: wrap it in a span). */
  children: ReactElement<{ onMouseEnter?: (e: MouseEvent<HTMLElement>) => void; onMouseLeave?: (e: MouseEvent<HTMLElement>) => void }>;
  placement?: Placement;
  /** Asked when the tooltip would show; false leaves it to the tip around this one. */
  allow?: () => boolean;
  /** Hidden while true, e.g. while the menu its button opened is open. */
  off?: boolean;
}

let next_key = 1;

export function Tip({ title, children, placement, allow, off = false }: TipProps) {
  const host = useContext(TipContext);
  const [key] = useState(() => next_key++);
  const none = title === undefined || title === null || title === '';
  const latest = useRef({ title, placement, allow, off: off || none });
  useLayoutEffect(() => {
    latest.current = { title, placement, allow, off: off || none };
    host?.update(key, latest.current);
  }, [host, key, title, placement, allow, off, none]);
  useEffect(() => () => host?.leave(key), [host, key]);

  if (!host) return children;
  return cloneElement(children, {
    onMouseEnter: (e: MouseEvent<HTMLElement>) => {
      children.props.onMouseEnter?.(e);
      host.enter({ key, el: e.currentTarget, ...latest.current });
    },
    onMouseLeave: (e: MouseEvent<HTMLElement>) => {
      children.props.onMouseLeave?.(e);
      host.leave(key);
    },
  });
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
  const [cut] = useState(() => () => {
    const el = ref.current;
    return !!el && el.scrollWidth > el.clientWidth;
  });
  return (
    <Tip title={full ?? text} allow={cut}>
      <span ref={ref} className={className ? `mx-cut ${className}` : 'mx-cut'}>
        {text}
      </span>
    </Tip>
  );
}
