// Page start: platform attribute, theme, suspended attribute, then the root.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/global.css';
import { install_drag_regions } from './lib/drag';
import { OS } from './lib/os';
import { start_theme } from './lib/theme';
import { track_suspended } from './lib/suspend';
import { AppRoot } from './root/AppRoot';
import { ThemedRoot } from './root/ThemedRoot';

const root = document.documentElement;
root.setAttribute('data-os', OS);
start_theme();

track_suspended();
install_drag_regions();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemedRoot>
      <AppRoot />
    </ThemedRoot>
  </StrictMode>,
);
