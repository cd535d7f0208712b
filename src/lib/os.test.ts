import { describe, expect, test } from 'vitest';
import { detect_os } from './os';

describe('detect_os', () => {
  test.each([
    [{ userAgentData: { platform: 'Windows' }, userAgent: 'Macintosh' }, 'windows'],
    [{ userAgentData: { platform: 'macOS' } }, 'macos'],
    [{ userAgentData: { platform: '' }, userAgent: 'Mozilla/5.0 (X11; Linux x86_64)' }, 'linux'],
    [{ userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit' }, 'macos'],
    [{ userAgent: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)' }, 'windows'],
    [{ userAgent: 'Mozilla/5.0 (X11; FreeBSD amd64)' }, 'other'],
    [{}, 'other'],
    [null, 'other'],
  ])('%j → %s', (nav, expected) => {
    expect(detect_os(nav as never)).toBe(expected);
  });
});
