// Release notes as plain text with headings, bullet lists and **bold** runs. Never HTML.
import { Fragment, type ReactNode } from 'react';

export type NoteBlock =
  | { kind: 'heading'; text: string }
  | { kind: 'paragraph'; text: string }
  | { kind: 'list'; items: string[] };

export function parse_release_notes(notes: string): NoteBlock[] {
  const blocks: NoteBlock[] = [];
  let list: string[] | null = null;
  for (const raw of notes.replace(/\r\n/g, '\n').split('\n')) {
    const line = raw.trim();
    const item = /^[-*·]\s+(.+)$/.exec(line);
    if (item) {
      if (!list) {
        list = [];
        blocks.push({ kind: 'list', items: list });
      }
      list.push(item[1]);
      continue;
    }
    list = null;
    if (line === '') continue;
    const heading = /^#{1,6}\s+(.+)$/.exec(line);
    blocks.push(heading ? { kind: 'heading', text: heading[1] } : { kind: 'paragraph', text: line });
  }
  return blocks;
}

/** Text with each shortest **…** run in bold. */
function rich(text: string): ReactNode {
  const parts: ReactNode[] = [];
  const re = /\*\*(.+?)\*\*/g;
  let last = 0;
  let m: RegExpExecArray | null;
  while ((m = re.exec(text))) {
    if (m.index > last) parts.push(text.slice(last, m.index));
    parts.push(<strong key={m.index}>{m[1]}</strong>);
    last = m.index + m[0].length;
  }
  if (last < text.length) parts.push(text.slice(last));
  return parts.map((p, i) => <Fragment key={i}>{p}</Fragment>);
}

export function ReleaseNotes({ notes }: { notes: string }) {
  return (
    <div className="mx-release-notes mx-selectable">
      {parse_release_notes(notes).map((b, i) =>
        b.kind === 'heading' ? (
          <h4 key={i}>{rich(b.text)}</h4>
        ) : b.kind === 'paragraph' ? (
          <p key={i}>{rich(b.text)}</p>
        ) : (
          <ul key={i}>
            {b.items.map((it, j) => (
              <li key={j}>{rich(it)}</li>
            ))}
          </ul>
        ),
      )}
    </div>
  );
}
