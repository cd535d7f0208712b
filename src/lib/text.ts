// Text measures as the forms count them.

/** Length in characters (Unicode code points), so a CJK or astral character counts once. */
export function text_length(text: string): number {
  return [...text].length;
}
