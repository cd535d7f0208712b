// The service's endpoints, fixed at build time.

function origin(value: string | undefined, name: string): string {
  if (!value) throw new Error(`${name} is not set`);
  return value.replace(/\/+$/, '');
}

export const API_BASE_URL = origin(import.meta.env.VITE_API_BASE_URL, 'VITE_API_BASE_URL');
export const DASHBOARD_URL = origin(import.meta.env.VITE_DASHBOARD_URL, 'VITE_DASHBOARD_URL');
export const DASHBOARD_ROOT = `${DASHBOARD_URL}/`;

export const API_OK = 10000;
export const ApiCodes = { secretKeyNil: 30001, secretKeyInvalid: 30005 } as const;
