// Marks the page as suspended (attribute data-mx-suspended on the root element) exactly while the
// document is hidden, so the stylesheet pauses the live animations.
export function track_suspended(doc: Document = document): () => void {
  const mark = () => doc.documentElement.toggleAttribute('data-mx-suspended', doc.visibilityState === 'hidden');
  doc.addEventListener('visibilitychange', mark);
  mark();
  return () => doc.removeEventListener('visibilitychange', mark);
}
