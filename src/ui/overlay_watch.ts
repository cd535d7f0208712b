// Tells its listeners when a modal dialog or a drawer of the component kit opens. One observer of
// the document watches while anybody listens (in practice: while a tooltip is open).

/** A shown modal's wrapper (hidden ones carry display: none) or an open drawer. */
const OVERLAYS = '.ant-modal-wrap, .ant-drawer-open';

function open_overlays(): number {
  let n = 0;
  for (const el of document.querySelectorAll<HTMLElement>(OVERLAYS)) if (el.style.display !== 'none') n += 1;
  return n;
}

const listeners = new Set<() => void>();
let observer: MutationObserver | null = null;
let shown = 0;

function check(): void {
  const now = open_overlays();
  const opened = now > shown;
  shown = now;
  if (opened) for (const fn of [...listeners]) fn();
}

/** Calls `fn` whenever one more modal or drawer is open than before; returns the way to stop. */
export function on_overlay_opened(fn: () => void): () => void {
  listeners.add(fn);
  if (!observer) {
    shown = open_overlays();
    observer = new MutationObserver(check);
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'style'] });
  }
  return () => {
    listeners.delete(fn);
    if (listeners.size === 0) {
      observer?.disconnect();
      observer = null;
    }
  };
}
