// Moves the window when the user presses on a drag region (an element carrying
// data-murvex-drag-region), except on the controls inside it and on anything marked data-no-drag
// (menus and popups that open over a drag region).
import { inShell } from './host';
import { host } from './host/commands';

const INTERACTIVE = 'button, a, input, textarea, select, [role="button"], [data-no-drag]';

/** Starts listening; returns the function that stops. */
export function install_drag_regions(): () => void {
  if (!inShell()) return () => {};
  const onDown = (e: MouseEvent) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.closest('[data-murvex-drag-region]') || e.target.closest(INTERACTIVE)) return;
    host.start_dragging().catch(() => {});
  };
  document.addEventListener('mousedown', onDown);
  return () => document.removeEventListener('mousedown', onDown);
}
