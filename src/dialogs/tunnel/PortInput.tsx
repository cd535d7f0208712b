// A port field: the browser's number input with its up/down buttons, limited to 1..65535, that
// takes digits only. Typed, pasted or dropped text with anything but digits is refused before it
// reaches the field, so the field never holds text the browser would report as empty.
import { Input, type InputProps } from 'antd';
import type { InputEvent } from 'react';
import { PORT_MAX, PORT_MIN } from './rules';

const NOT_DIGIT = /\D/;

/** Cancels an insertion that holds anything but digits. */
function digits_only(e: InputEvent<HTMLInputElement>) {
  if (e.data && NOT_DIGIT.test(e.data)) e.preventDefault();
}

export function PortInput(props: Omit<InputProps, 'type' | 'min' | 'max' | 'step' | 'inputMode'>) {
  return <Input {...props} type="number" min={PORT_MIN} max={PORT_MAX} step={1} inputMode="numeric" onBeforeInput={digits_only} />;
}
