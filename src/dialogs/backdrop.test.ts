import { afterEach, expect, test } from 'vitest';
import { install_fake_ipc, remove_fake_ipc } from '../test/fake_ipc';
import { hold_backdrop } from './backdrop';

afterEach(() => {
  document.body.innerHTML = '';
  document.head.innerHTML = '';
});

/** A page with a sticky bar stuck `stuck` px below where it would sit unstuck (`natural`), and a
 *  sticky box inside a dialog, outside the blur. */
function page({ stuck, natural }: { stuck: number; natural: number }) {
  document.head.innerHTML = '<style>.bar, .in-dialog { position: sticky; top: 4px; }</style>';
  document.body.innerHTML = `
    <div id="root"><div class="list"><div class="bar" style="z-index: 3"></div></div></div>
    <div class="ant-modal-root"><div class="in-dialog"></div></div>`;
  const bar = document.querySelector<HTMLElement>('.bar')!;
  // Sticky: where it is stuck; relatively positioned: its natural place shifted by its own `top`.
  bar.getBoundingClientRect = () => {
    const top = bar.style.position === 'relative' ? natural + parseFloat(bar.style.top || '4') : stuck;
    return DOMRect.fromRect({ x: 0, y: top, width: 100, height: 40 });
  };
  return { bar, inDialog: document.querySelector<HTMLElement>('.in-dialog')! };
}

test('while held, the sticky boxes under the blur stay where they were stuck without being sticky; the last release restores them', () => {
  const { bar, inDialog } = page({ stuck: 120, natural: 20 });
  const release_first = hold_backdrop();
  const release_second = hold_backdrop();
  expect(document.documentElement.classList.contains('mx-dialog-open')).toBe(true);
  expect(bar.style.position).toBe('relative');
  expect(bar.getBoundingClientRect().top).toBe(120);
  expect(inDialog.style.position).toBe('');

  release_first();
  release_first();
  expect(bar.style.position).toBe('relative');
  release_second();
  expect(document.documentElement.classList.contains('mx-dialog-open')).toBe(false);
  expect(bar.getAttribute('style')).toBe('z-index: 3;');
});

test.each([
  ['a view that composites', undefined, true],
  ['a view without a compositor', false, false],
])('in %s the page beneath is dimmed and held still, and blurred only where it is kept drawn', (_, composited, blurred) => {
  const { bar } = page({ stuck: 120, natural: 20 });
  install_fake_ipc();
  if (composited !== undefined) Object.assign(window.__MURVEX_IPC__!, { composited });
  try {
    const release = hold_backdrop();
    const classes = document.documentElement.classList;
    expect(classes.contains('mx-dialog-open')).toBe(true);
    expect(classes.contains('mx-dialog-blur')).toBe(blurred);
    // Without the blur nothing needs a sticky box pinned.
    expect(bar.style.position).toBe(blurred ? 'relative' : '');
    release();
    expect(classes.contains('mx-dialog-open') || classes.contains('mx-dialog-blur')).toBe(false);
  } finally {
    remove_fake_ipc();
  }
});
