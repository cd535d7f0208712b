// The service's reply envelope as the page reads it, whatever arrived: a body that is not JSON
// arrives as text and is no envelope; a code may come as a text of digits; a message that is not a
// text is no message.
import { fields, num } from './read';

export interface Envelope {
  code: number | null;
  /** The service's message, "" when it sent none or something other than a text. */
  msg: string;
  data: unknown;
}

export function read_envelope(reply: unknown): Envelope | null {
  const f = fields(reply);
  if (!f) return null;
  return { code: num(f.code), msg: typeof f.msg === 'string' ? f.msg : '', data: f.data };
}
