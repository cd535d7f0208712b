import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/global.css';
import { currentLabel, inShell } from './lib/host';

function WindowName() {
  const label = inShell() ? currentLabel() : 'browser';
  return (
    <main className="mx-placeholder" data-window={label}>
      <h1>Murvex</h1>
      <p>{label === 'console' ? '控制台' : label === 'login' ? '登录' : label}</p>
    </main>
  );
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <WindowName />
  </StrictMode>,
);
