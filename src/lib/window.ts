// The page's own window and switching between the two windows.
import { currentLabel, inShell } from './host';
import { host } from './host/commands';

export type WindowLabel = 'login' | 'console';

/** The label the shell reports for this window, "login" when it cannot be read. */
export function current_window_label(): string {
  if (!inShell()) return 'login';
  try {
    return currentLabel() || 'login';
  } catch {
    return 'login';
  }
}

/** Shows `target` and hides the other window; failures only reach the console log. */
export async function switch_to_window(target: WindowLabel): Promise<void> {
  if (!inShell()) return;
  try {
    await host.switch_window(target);
  } catch (e) {
    console.warn('switch_window failed', e);
  }
}
