import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  build: { target: 'es2022', assetsInlineLimit: 0, modulePreload: false },
  test: { environment: 'happy-dom', include: ['src/**/*.test.{ts,tsx}'] },
});
