/** The transparent strip under the title bar by which the window is moved. */
export function DragStrip() {
  return <div className="win-drag" data-murvex-drag-region="" />;
}
