import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  build: { target: 'es2022', assetsInlineLimit: 0, modulePreload: false, chunkSizeWarningLimit: 2000 },
  test: {
    environment: 'happy-dom',
    // A limit for a hung test, not a speed target: CI machines and loaded ones render slowly.
    testTimeout: 30000,
    include: ['src/**/*.test.{ts,tsx}'],
    env: { VITE_API_BASE_URL: 'https://api.example.test', VITE_DASHBOARD_URL: 'https://dash.example.test' },
  },
});
