// Page start: platform attribute, theme, the root's stillness marks, then the root.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/fonts.css';
import './styles/global.css';
import { install_drag_regions } from './lib/drag';
import { OS } from './lib/os';
import { mark_stillness_on_root } from './lib/stillness';
import { start_theme } from './lib/theme';
import { AppRoot } from './root/AppRoot';
import { ThemedRoot } from './root/ThemedRoot';

const root = document.documentElement;
root.setAttribute('data-os', OS);
start_theme();

mark_stillness_on_root();
install_drag_regions();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ThemedRoot>
      <AppRoot />
    </ThemedRoot>
  </StrictMode>,
);
