// The page's root configuration for component tests, with the kit's animations off so that a
// closing dialog is gone at once.
import { ConfigProvider } from 'antd';
import type { ReactNode } from 'react';
import { ThemedRoot } from '../root/ThemedRoot';

export function TestRoot({ children }: { children: ReactNode }) {
  return (
    <ThemedRoot>
      <ConfigProvider theme={{ token: { motion: false } }}>{children}</ConfigProvider>
    </ThemedRoot>
  );
}
