import { expect, test } from 'vitest';
import { client_os_label, platform_label } from './platform';

test.each(['constructor', '__proto__', 'toString'])('the system name %j is shown as it is, never looked up as a member', (name) => {
  expect(client_os_label(name)).toBe(name);
  expect(platform_label(name)).toBe('桌面端');
});
