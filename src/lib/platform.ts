// Display names of operating systems.

export function client_os_label(os: string | null | undefined): string {
  if (!os) return '—';
  return ({ darwin: 'macOS', windows: 'Windows', linux: 'Linux' } as Record<string, string>)[os] ?? os;
}

export function platform_label(platform: string | null | undefined): string {
  return ({ macos: 'macOS', windows: 'Windows', linux: 'Linux' } as Record<string, string>)[platform ?? ''] ?? '桌面端';
}
