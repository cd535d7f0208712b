// Whether the window shows anything moving. The root element carries data-mx-suspended exactly
// while the document is hidden (its window hidden or minimised), and data-mx-still while it is
// hidden or its window is not the focused one: the stylesheet pauses the live animations under the
// first and every animation under the second, and is_still() tells the scripts that animate.

/** The window is hidden, minimised or not focused: nothing in it moves. */
export function is_still(doc: Document = document): boolean {
  return doc.visibilityState === 'hidden' || !doc.hasFocus();
}

/** Calls `changed` whenever the document's visibility or its window's focus changes; answers the unsubscribe. */
export function on_still_change(changed: () => void, doc: Document = document): () => void {
  const win = doc.defaultView;
  doc.addEventListener('visibilitychange', changed);
  win?.addEventListener('focus', changed);
  win?.addEventListener('blur', changed);
  return () => {
    doc.removeEventListener('visibilitychange', changed);
    win?.removeEventListener('focus', changed);
    win?.removeEventListener('blur', changed);
  };
}

/** Keeps the root element's data-mx-suspended and data-mx-still in step with the window; answers the unsubscribe. */
export function mark_stillness_on_root(doc: Document = document): () => void {
  const mark = () => {
    doc.documentElement.toggleAttribute('data-mx-suspended', doc.visibilityState === 'hidden');
    doc.documentElement.toggleAttribute('data-mx-still', is_still(doc));
  };
  mark();
  return on_still_change(mark, doc);
}
