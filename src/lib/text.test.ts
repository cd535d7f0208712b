import { afterEach, describe, expect, test, vi } from 'vitest';
import { copy_text } from './clipboard';
import { text_length } from './text';

test.each([
  ['', 0],
  ['homelab', 7],
  ['家里的 NAS', 7],
  ['𠀋𠀋', 2],
  ['😀a', 2],
  ['\u00e9', 1],
])('text_length(%j) = %d', (text, n) => {
  expect(text_length(text)).toBe(n);
});

describe('copy_text', () => {
  const clipboard = Object.getOwnPropertyDescriptor(navigator, 'clipboard');
  afterEach(() => {
    if (clipboard) Object.defineProperty(navigator, 'clipboard', clipboard);
    else delete (navigator as { clipboard?: unknown }).clipboard;
    vi.restoreAllMocks();
  });

  const set_clipboard = (value: unknown) => Object.defineProperty(navigator, 'clipboard', { configurable: true, value });
  const exec = () => {
    const copied: string[] = [];
    document.execCommand = vi.fn((cmd: string) => {
      const area = document.activeElement as HTMLTextAreaElement;
      copied.push(`${cmd}:${area.value.slice(area.selectionStart, area.selectionEnd)}`);
      return true;
    });
    return copied;
  };

  test('uses the asynchronous clipboard when it accepts', async () => {
    const writeText = vi.fn(async () => {});
    set_clipboard({ writeText });
    const copied = exec();
    expect(await copy_text('203.0.113.10:7000')).toBe(true);
    expect(writeText).toHaveBeenCalledWith('203.0.113.10:7000');
    expect(copied).toEqual([]);
  });

  test.each([
    ['missing', undefined],
    ['refusing', { writeText: async () => Promise.reject(new DOMException('denied', 'NotAllowedError')) }],
  ])('falls back to a selected text area when the clipboard is %s, then restores focus', async (_, value) => {
    set_clipboard(value);
    const copied = exec();
    const input = document.createElement('input');
    document.body.appendChild(input);
    input.focus();
    expect(await copy_text('隧道 ID: x%41')).toBe(true);
    expect(copied).toEqual(['copy:隧道 ID: x%41']);
    expect(document.querySelectorAll('textarea')).toHaveLength(0);
    expect(document.activeElement).toBe(input);
    input.remove();
  });

  test('reports failure when both ways fail', async () => {
    set_clipboard(undefined);
    document.execCommand = vi.fn(() => {
      throw new Error('unsupported');
    });
    expect(await copy_text('x')).toBe(false);
  });
});
