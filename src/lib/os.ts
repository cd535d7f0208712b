// Which desktop system the page runs on, from the browser's platform string.

export type OsKind = 'windows' | 'macos' | 'linux' | 'other';

interface NavigatorLike {
  userAgent?: string;
  userAgentData?: { platform?: string };
}

export function detect_os(nav: NavigatorLike | null = typeof navigator === 'undefined' ? null : navigator): OsKind {
  if (!nav) return 'other';
  const hint = nav.userAgentData?.platform;
  const text = (hint ? hint : nav.userAgent ?? '').toLowerCase();
  if (text.includes('win')) return 'windows';
  if (text.includes('mac')) return 'macos';
  if (text.includes('linux')) return 'linux';
  return 'other';
}

/** Detected once at load. */
export const OS: OsKind = detect_os();
