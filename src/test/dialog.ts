// Dialogs under test: every way a user closes one.
import { fireEvent } from '@testing-library/react';

/** Presses the open dialog's "关闭" and "取消", Escape, and the backdrop (those still there). */
export function try_every_close(): void {
  const frame = document.querySelector<HTMLElement>('.mx-dlg');
  frame?.querySelector<HTMLButtonElement>('[title="关闭"]')?.click();
  for (const b of frame?.querySelectorAll<HTMLButtonElement>('button') ?? []) if (b.textContent === '取消') fireEvent.click(b);
  const modal = document.querySelector('.ant-modal');
  if (modal) fireEvent.keyDown(modal, { key: 'Escape' });
  const backdrop = document.querySelector('.ant-modal-wrap');
  if (!backdrop) return;
  fireEvent.mouseDown(backdrop);
  fireEvent.mouseUp(backdrop);
  fireEvent.click(backdrop);
}
