// The settings row "核心组件": the frpc version found beside the application against the one this
// build expects.
export interface VersionInfo {
  expected: string;
  actual: string | null;
}

export function core_component_row(info: VersionInfo | undefined, platform: string): { value: string; description: string } {
  const usual = `frp for ${platform}`;
  if (!info) return { value: '—', description: usual };
  if (!info.actual) return { value: '未就位', description: '核心组件缺失或已损坏（可能被安全软件隔离），请重新安装 Murvex 修复' };
  if (info.actual === info.expected) return { value: `v${info.actual}`, description: usual };
  return { value: `v${info.actual} · 异常`, description: `版本与预期 v${info.expected} 不符，请重新安装 Murvex 修复` };
}
