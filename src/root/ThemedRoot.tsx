// The component kit's configuration around the whole page, and its application wrapper.
import { App, ConfigProvider, theme } from 'antd';
import zhCN from 'antd/locale/zh_CN';
import { useEffect, type ReactNode } from 'react';
import { MotionConfig, useReducedMotion } from 'motion/react';
import { useIsDark } from '../lib/theme';
import { set_toast_api } from '../lib/toast';
import { TipHost } from '../ui/Tip';

function ToastBridge() {
  const { message } = App.useApp();
  useEffect(() => {
    set_toast_api(message);
    return () => set_toast_api(null);
  }, [message]);
  return null;
}

export function ThemedRoot({ children }: { children: ReactNode }) {
  const dark = useIsDark();
  // With reduced motion asked for, the kit's dialogs, drawers and toasts come and go without motion.
  const reduced = useReducedMotion() === true;
  const token = {
    colorPrimary: '#1677FF',
    fontFamily: 'var(--mx-font)',
    fontFamilyCode: 'var(--mx-mono)',
    lineWidthFocus: 0,
    ...(reduced ? { motion: false } : {}),
    ...(dark
      ? { colorBgElevated: '#171b24', colorBgContainer: '#171b24', colorBgLayout: '#0f131b', colorBorder: '#2b313d', colorBorderSecondary: '#20242e' }
      : {}),
  };
  return (
    // Button texts stay as written: no space put between two Chinese characters.
    <ConfigProvider locale={zhCN} button={{ autoInsertSpace: false }} theme={{ algorithm: dark ? theme.darkAlgorithm : theme.defaultAlgorithm, token }}>
      <MotionConfig reducedMotion="user">
        <App className="mx-app-root" message={{ top: 24 }}>
          <ToastBridge />
          <TipHost>{children}</TipHost>
        </App>
      </MotionConfig>
    </ConfigProvider>
  );
}
