// The blur behind open dialogs. The page under them is blurred with a filter on its root, not with
// a backdrop filter on the dialog's mask: a backdrop filter is recomputed over the whole window at
// every frame in which anything in the dialog changes (each keystroke), while the filtered page,
// which does not change meanwhile, is blurred once.
//
// Blurred once only if the filter is painted with the page: a filter over content that has its own
// compositor layer is applied by the compositor, again at every frame that draws anything over it
// (on a software compositor, a whole-window blur per keystroke in the dialog). A sticky box is such a
// layer, as the compositor moves it when its area scrolls. Nothing scrolls under a dialog, so while
// the page is blurred each sticky box is pinned where it stands: relatively positioned, shifted by the
// offset at which it was stuck.
//
// A view that draws without a compositor keeps nothing drawn: each keystroke in the dialog would
// blur the whole window again, slower than keys come. There the page beneath is dimmed only.
import { viewComposites } from '../lib/host';

const OPEN_CLASS = 'mx-dialog-open';
const BLUR_CLASS = 'mx-dialog-blur';
/** What the blur covers (global.css). */
const BLURRED_CONTENT = '#root *, .ant-drawer *';
let held = 0;
let unpin: (() => void) | null = null;

/** Pins the sticky boxes under the blur where they stand; answers the undoing. */
function pin_sticky_boxes(): () => void {
  const boxes = [...document.querySelectorAll<HTMLElement>(BLURRED_CONTENT)].filter((el) => getComputedStyle(el).position === 'sticky');
  const stuck = boxes.map((el) => el.getBoundingClientRect().top);
  const own = boxes.map((el) => ({ position: el.style.position, top: el.style.top }));
  for (const el of boxes) el.style.position = 'relative';
  // Relatively positioned with the sticky rule's own offset, then moved to where it was stuck.
  const placed = boxes.map((el) => el.getBoundingClientRect().top);
  boxes.forEach((el, i) => {
    el.style.top = `${(parseFloat(getComputedStyle(el).top) || 0) + stuck[i] - placed[i]}px`;
  });
  return () =>
    boxes.forEach((el, i) => {
      el.style.position = own[i].position;
      el.style.top = own[i].top;
    });
}

/** Blurs the page while at least one dialog holds it; answers the release. */
export function hold_backdrop(): () => void {
  held += 1;
  if (held === 1) {
    const blur = viewComposites();
    if (blur) unpin = pin_sticky_boxes();
    document.documentElement.classList.toggle(BLUR_CLASS, blur);
  }
  document.documentElement.classList.add(OPEN_CLASS);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    held -= 1;
    if (held === 0) {
      document.documentElement.classList.remove(OPEN_CLASS, BLUR_CLASS);
      unpin?.();
      unpin = null;
    }
  };
}
