// The page's toasts: the component kit's message API of the application wrapper, reachable from
// code outside components.
import type { MessageInstance } from 'antd/es/message/interface';

let api: MessageInstance | null = null;

export function set_toast_api(next: MessageInstance | null): void {
  api = next;
}

const quiet = { success() {}, error() {}, warning() {}, info() {}, open() {}, destroy() {} } as unknown as MessageInstance;

export function toast(): MessageInstance {
  return api ?? quiet;
}
