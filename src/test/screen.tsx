// A console screen under test: its route module (loader and screen) in a data router, as the
// console mounts it, and the service's replies held until a test lets them through.
import { render, screen } from '@testing-library/react';
import { createMemoryRouter, RouterProvider, type RouteObject } from 'react-router';
import { ScreenError } from '../screens/console/ScreenError';
import type { HostReply } from './fake_api';
import { TestRoot } from './TestRoot';

/**
 * Renders the route module at "/" with the console's error element and resolves once `ready` (a text
 * of the screen, or "页面加载失败" of its error) shows.
 */
export async function render_screen(route: RouteObject, ready: string) {
  const router = createMemoryRouter([{ path: '/', errorElement: <ScreenError />, ...route } as RouteObject]);
  const view = render(<RouterProvider router={router} />, { wrapper: TestRoot });
  // The first render of the component kit's styles can take seconds on a busy machine.
  await screen.findByText(ready, {}, { timeout: 10_000 });
  return { router, view };
}

/** A reply for the fake service that arrives when the test calls `release`. */
export function held_reply() {
  let release!: (reply: HostReply) => void;
  const reply = new Promise<HostReply>((r) => (release = r));
  return { reply: () => reply, release };
}

/** The toast with this text, once it shows. */
export const find_toast = (text: string) => screen.findByText(text, { selector: '.ant-message-notice *' });
