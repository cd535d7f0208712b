// Display names of operating systems.
import { inShell } from './host';
import { host } from './host/commands';

// Maps, not objects: a system name from the service such as "constructor" is not a member name.
const CLIENT_OS = new Map([
  ['darwin', 'macOS'],
  ['windows', 'Windows'],
  ['linux', 'Linux'],
]);
const PLATFORMS = new Map([
  ['macos', 'macOS'],
  ['windows', 'Windows'],
  ['linux', 'Linux'],
]);

export function client_os_label(os: string | null | undefined): string {
  if (!os) return '—';
  return CLIENT_OS.get(os) ?? String(os);
}

export function platform_label(platform: string | null | undefined): string {
  return PLATFORMS.get(platform ?? '') ?? '桌面端';
}

/** This machine's platform name as the screens show it; "桌面端" when the host cannot say. */
export async function local_platform_label(): Promise<string> {
  if (!inShell()) return platform_label('');
  try {
    return platform_label(await host.app_platform());
  } catch {
    return platform_label('');
  }
}
