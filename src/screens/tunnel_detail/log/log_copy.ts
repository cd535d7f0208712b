// What copying a selection of the log gives: one row per line the selection touches.
import type { LogLine } from './log_line';

/** Each line's time, level and message, trimmed, the empty ones left out, joined by spaces; rows by line feeds. */
export function copied_log_text(lines: Pick<LogLine, 't' | 'lv' | 'm'>[]): string {
  return lines
    .map((l) =>
      [l.t, l.lv, l.m]
        .map((part) => part.trim())
        .filter(Boolean)
        .join(' '),
    )
    .join('\n');
}

/** The lines whose rows (elements with data-log-id inside `area`) the selection touches, even partly. */
export function selected_lines(area: HTMLElement, selection: Selection | null, lines: LogLine[]): LogLine[] {
  if (!selection || selection.isCollapsed || selection.rangeCount === 0) return [];
  const by_id = new Map(lines.map((l) => [String(l.id), l]));
  const out: LogLine[] = [];
  for (const row of area.querySelectorAll<HTMLElement>('[data-log-id]')) {
    const line = by_id.get(row.dataset.logId ?? '');
    if (line && selection.containsNode(row, true)) out.push(line);
  }
  return out;
}
