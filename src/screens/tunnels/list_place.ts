// Where the user is in a long tunnel list: the place left for a tunnel's detail screen, found again
// when the list shows next (the opened tunnel at the same height, or the same scroll offset when it
// is no longer listed), and a newly created tunnel brought into view and marked for a moment.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';

interface Place {
  id: string;
  /** The opened tunnel's distance from the top of the scrolling area. */
  offset: number;
  scrollTop: number;
}

let kept: Place | null = null;

const item_of = (body: HTMLElement, id: string) => body.querySelector<HTMLElement>(`[data-tunnel="${CSS.escape(id)}"]`);

/** Remembers the list's place as the tunnel `id` is opened. */
export function keep_place(body: HTMLElement | null, id: string): void {
  if (!body) return;
  const item = item_of(body, id);
  const offset = item ? item.getBoundingClientRect().top - body.getBoundingClientRect().top : 0;
  kept = { id, offset, scrollTop: body.scrollTop };
}

/** Once, when the list mounts: back to the place kept when a tunnel was opened from it. */
export function useKeptPlace(body: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const place = kept;
    kept = null;
    const el = body.current;
    if (!place || !el) return;
    const item = item_of(el, place.id);
    el.scrollTop = item ? item.getBoundingClientRect().top - el.getBoundingClientRect().top - place.offset : place.scrollTop;
  }, [body]);
}

/** How long a newly created tunnel stays marked. */
export const FRESH_MARK_MS = 2400;

/**
 * The tunnel created last, for FRESH_MARK_MS: `expect()` before the list loads again after a
 * creation; the first tunnel of the next list that was not in the list before is the new one.
 * It is scrolled into view (`reveal` runs first, e.g. to clear a filter that would hide it).
 */
export function useFreshTunnel(
  ids: string[],
  body: RefObject<HTMLElement | null>,
  reveal: () => void,
): { fresh: string | null; expect: () => void } {
  const before = useRef<Set<string> | null>(null);
  const [fresh, setFresh] = useState<string | null>(null);
  const idsRef = useRef(ids);
  const revealRef = useRef(reveal);
  useLayoutEffect(() => {
    idsRef.current = ids;
    revealRef.current = reveal;
  });

  useEffect(() => {
    const known = before.current;
    if (!known) return;
    before.current = null;
    const added = ids.find((id) => !known.has(id));
    if (added === undefined) return;
    revealRef.current();
    setFresh(added);
  }, [ids]);

  useEffect(() => {
    if (fresh === null) return;
    const item = body.current && item_of(body.current, fresh);
    const still = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
    item?.scrollIntoView({ block: 'nearest', behavior: still ? 'auto' : 'smooth' });
    const timer = setTimeout(() => setFresh(null), FRESH_MARK_MS);
    return () => clearTimeout(timer);
  }, [fresh, body]);

  return {
    fresh,
    expect: () => {
      before.current = new Set(idsRef.current);
    },
  };
}
