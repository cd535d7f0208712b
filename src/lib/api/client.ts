// The page's one client of the service's API. Inside the shell every request goes through the
// host (api_request); replies with an expired-session code start the expiry hand-off.
import axios, { AxiosError, type AxiosInstance, type AxiosRequestConfig } from 'axios';
import { inShell } from '../host';
import { mark_session_expired } from '../session';
import { api_request_adapter } from './adapter';
import { API_BASE_URL, ApiCodes } from './config';
import { read_envelope } from './envelope';
import type { ApiEnvelope } from './records';

const API_TIMEOUT_MS = 10_000;

/** Interceptors that apply around one request only. */
export interface RequestInterceptors {
  onRequest?(config: AxiosRequestConfig): AxiosRequestConfig | Promise<AxiosRequestConfig>;
  onRequestError?(error: unknown): unknown;
  onResponse?(reply: unknown): unknown;
  onResponseError?(error: unknown): unknown;
}

export type ApiRequestConfig = AxiosRequestConfig & { interceptors?: RequestInterceptors };

export class VendorApiClient {
  readonly http: AxiosInstance;

  constructor(baseURL: string = API_BASE_URL, shell: boolean = inShell()) {
    this.http = axios.create({
      baseURL,
      timeout: API_TIMEOUT_MS,
      ...(shell ? { adapter: api_request_adapter } : {}),
    });
    this.http.interceptors.response.use((response) => {
      const code = read_envelope(response.data)?.code;
      if (code === ApiCodes.secretKeyNil || code === ApiCodes.secretKeyInvalid) mark_session_expired();
      return response.data as never;
    });
  }

  async request<T>(config: ApiRequestConfig): Promise<ApiEnvelope<T>> {
    const { interceptors: own, ...rest } = config;
    let prepared: AxiosRequestConfig = rest;
    if (own?.onRequest) {
      try {
        prepared = await own.onRequest(prepared);
      } catch (e) {
        if (own.onRequestError) return own.onRequestError(e) as ApiEnvelope<T>;
        throw e;
      }
    }
    try {
      const reply = (await this.http.request(prepared)) as unknown as ApiEnvelope<T>;
      return own?.onResponse ? ((await own.onResponse(reply)) as ApiEnvelope<T>) : reply;
    } catch (e) {
      if (own?.onResponseError) return (await own.onResponseError(e)) as ApiEnvelope<T>;
      throw e;
    }
  }

  get<T>(url: string, config: ApiRequestConfig = {}): Promise<ApiEnvelope<T>> {
    return this.request<T>({ ...config, url, method: 'GET' });
  }

  post<T>(url: string, data?: unknown, config: ApiRequestConfig = {}): Promise<ApiEnvelope<T>> {
    return this.request<T>({ ...config, url, data, method: 'POST' });
  }

  patch<T>(url: string, data?: unknown, config: ApiRequestConfig = {}): Promise<ApiEnvelope<T>> {
    return this.request<T>({ ...config, url, data, method: 'PATCH' });
  }

  delete<T>(url: string, config: ApiRequestConfig = {}): Promise<ApiEnvelope<T>> {
    return this.request<T>({ ...config, url, method: 'DELETE' });
  }
}

let shared: VendorApiClient | null = null;

/** The page's client, created on first use. */
export function api(): VendorApiClient {
  shared ??= new VendorApiClient();
  return shared;
}

/** A failure turned into a text for the user. */
export function map_network_error(error: unknown): { message: string } {
  if (error instanceof AxiosError) {
    if (error.code === AxiosError.ERR_NETWORK) return { message: '网络连接失败，请检查网络后重试' };
    if (error.code === AxiosError.ECONNABORTED || error.code === AxiosError.ETIMEDOUT || error.code === AxiosError.ERR_CANCELED) {
      return { message: '请求超时，请稍后重试' };
    }
    if ((error.response?.status ?? 0) >= 500) return { message: '服务器繁忙，请稍后重试' };
    return { message: '登录失败，请稍后重试' };
  }
  if (error instanceof Error) return { message: error.message };
  if (typeof error === 'string') return { message: error };
  return { message: '登录失败，请稍后重试' };
}
