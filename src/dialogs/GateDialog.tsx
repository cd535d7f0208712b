// A stop before an action the account cannot take yet: a picture, a title, a description, an
// optional path to where the user can fix it, and two buttons. No title bar, footer or close icon.
import { Button } from 'antd';
import { Fragment, type ReactNode } from 'react';
import { Icon } from '../ui/Icon';
import type { IconName } from '../ui/icons';
import { ModalShell } from './ModalShell';

export interface GatePathStep {
  label: string;
  current?: boolean;
}

export interface GateDialogProps {
  open: boolean;
  picture?: ReactNode;
  title: ReactNode;
  description: ReactNode;
  icon?: IconName;
  path?: GatePathStep[];
  primaryText: ReactNode;
  secondaryText?: ReactNode;
  /** Secondary button, Escape and the backdrop. */
  onClose: () => void;
  onProceed: () => void;
}

/** A round face: its eyes and mouth drawn over a tinted disc in `color`. */
function Face({ color, fill, features }: { color: string; fill: string; features: string[] }) {
  return (
    <svg className="mx-gate-face" width="84" height="84" viewBox="0 0 84 84" aria-hidden="true">
      <circle cx="42" cy="42" r="36" fill={fill} stroke={color} strokeWidth="2.5" />
      {features.map((d) => (
        <path key={d} d={d} fill="none" stroke={color} strokeWidth="3" strokeLinecap="round" />
      ))}
    </svg>
  );
}

export const SmilingFace = () => (
  <Face color="var(--mx-blue)" fill="var(--mx-blue-50)" features={['M29 36q4-5 8 0M47 36q4-5 8 0', 'M30 49q12 11 24 0']} />
);

export const DizzyFace = () => (
  <Face
    color="var(--mx-red)"
    fill="rgba(245, 63, 63, .1)"
    features={['M28 30l8 8M36 30l-8 8M48 30l8 8M56 30l-8 8', 'M29 55q4.5-5 9 0t9 0 9 0']}
  />
);

export function GateDialog({
  open,
  picture,
  title,
  description,
  icon,
  path,
  primaryText,
  secondaryText = '稍后处理',
  onClose,
  onProceed,
}: GateDialogProps) {
  return (
    <ModalShell open={open} width={420} onClose={onClose} className="mx-gate">
      <div className="mx-gate-pic">{picture ?? <SmilingFace />}</div>
      <h3 className="mx-gate-title">{title}</h3>
      <p className="mx-gate-desc">{description}</p>
      {path && path.length > 0 && (
        <div className="mx-gate-path">
          {icon && <Icon name={icon} size={15} />}
          {path.map((step, i) => (
            <Fragment key={i}>
              {i > 0 && <Icon name="chevR" size={13} className="mx-gate-sep" />}
              <span className={step.current ? 'on' : undefined} aria-current={step.current ? 'step' : undefined}>
                {step.label}
              </span>
            </Fragment>
          ))}
        </div>
      )}
      <div className="mx-gate-actions">
        <Button block onClick={onClose}>
          {secondaryText}
        </Button>
        <Button block type="primary" onClick={onProceed}>
          {primaryText}
        </Button>
      </div>
    </ModalShell>
  );
}

type GateFilling = Omit<GateDialogProps, 'open' | 'onClose' | 'onProceed'>;

const PLAN_GATE: GateFilling = {
  title: '请先购买订阅套餐',
  description: '当前账号暂无可用订阅，完成套餐购买后即可创建并管理隧道。',
  icon: 'store',
  path: [{ label: '商店' }, { label: '订阅套餐', current: true }],
  primaryText: '前往商店购买',
};

const REAL_NAME_GATE: GateFilling = {
  title: '请先完成实名认证',
  description: '依据国内监管要求，创建隧道前需完成实名认证。认证通过后即可正常创建与使用隧道。',
  icon: 'settings',
  path: [{ label: '设置' }, { label: '账号与安全' }, { label: '实名认证', current: true }],
  primaryText: '前往认证',
};

const CORE_FAULT_GATE: GateFilling = {
  picture: <DizzyFace />,
  title: '核心组件无法运行',
  description:
    '运行所需的 frpc 组件未能启动，通常是被安全软件（杀毒 / 防护）拦截、隔离或删除。请将 Murvex 加入安全软件白名单后，重新安装或修复本程序，再重试启动。',
  primaryText: '重试启动',
  secondaryText: '我知道了',
};

interface GateProps {
  open: boolean;
  onClose: () => void;
  onProceed: () => void;
}

export const PlanGateDialog = (props: GateProps) => <GateDialog {...PLAN_GATE} {...props} />;

export const RealNameGateDialog = (props: GateProps) => <GateDialog {...REAL_NAME_GATE} {...props} />;

export const CoreFaultDialog = ({ onRetry, ...rest }: Omit<GateProps, 'onProceed'> & { onRetry: () => void }) => (
  <GateDialog {...CORE_FAULT_GATE} {...rest} onProceed={onRetry} />
);
