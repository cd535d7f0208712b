// The blur behind open dialogs. The page under them is blurred with a filter on its root, not with
// a backdrop filter on the dialog's mask: a backdrop filter is recomputed over the whole window at
// every frame in which anything in the dialog changes (each keystroke), while the filtered page,
// which does not change meanwhile, is blurred once.
const OPEN_CLASS = 'mx-dialog-open';
let held = 0;

/** Blurs the page while at least one dialog holds it; answers the release. */
export function hold_backdrop(): () => void {
  held += 1;
  document.documentElement.classList.add(OPEN_CLASS);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    held -= 1;
    if (held === 0) document.documentElement.classList.remove(OPEN_CLASS);
  };
}
