// Opening pages of the service's dashboard in the system browser.
import { DASHBOARD_ROOT, DASHBOARD_URL } from './api/config';
import { inShell } from './host';
import { host } from './host/commands';
import { toast } from './toast';

export function dashboard_address(path = ''): string {
  if (!path) return DASHBOARD_ROOT;
  return DASHBOARD_URL + (path.startsWith('/') ? path : `/${path}`);
}

export function browser_failure_text(): string {
  return `打开浏览器失败，请手动访问 ${new URL(DASHBOARD_ROOT).host}`;
}

/** Opens the address with the shell's URL opener; rejects when it could not. */
export async function open_in_browser(url: string): Promise<void> {
  if (!inShell()) throw new Error('not in the shell');
  await host.open_url(url);
}

/** Opens a dashboard page and reports by toast; never fails to its caller. */
export async function open_dashboard(path = '', successText = '已在浏览器中打开控制台'): Promise<void> {
  try {
    await open_in_browser(dashboard_address(path));
    toast().success(successText);
  } catch {
    toast().error(browser_failure_text());
  }
}
