// Carries the page's HTTP requests through the host's api_request command.
import { AxiosError, AxiosHeaders, type AxiosAdapter, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { host, type ApiRequestAnswer } from '../host/commands';

function encode_params(params: unknown): string {
  if (params == null) return '';
  const search = new URLSearchParams();
  const entries = params instanceof URLSearchParams ? [...params.entries()] : Object.entries(params as object);
  for (const [k, v] of entries) {
    if (v === undefined || v === null) continue;
    search.append(k, String(v));
  }
  return search.toString();
}

function request_url(config: InternalAxiosRequestConfig): string {
  let url = `${config.baseURL ?? ''}${config.url ?? ''}`;
  const query = encode_params(config.params);
  if (query) url += (url.includes('?') ? '&' : '?') + query;
  return url;
}

function flat_headers(config: InternalAxiosRequestConfig): Record<string, string> {
  const out: Record<string, string> = {};
  const raw = AxiosHeaders.from(config.headers).toJSON() as Record<string, unknown>;
  for (const [k, v] of Object.entries(raw)) {
    if (v === null || v === undefined || v === false) continue;
    out[k] = String(v);
  }
  return out;
}

function body_text(data: unknown): string | null {
  if (data === undefined || data === null) return null;
  return typeof data === 'string' ? data : JSON.stringify(data);
}

export const api_request_adapter: AxiosAdapter = async (config) => {
  let answer: ApiRequestAnswer;
  try {
    answer = await host.api_request({
      url: request_url(config),
      method: (config.method ?? 'get').toUpperCase(),
      headers: flat_headers(config),
      body: body_text(config.data),
      timeoutMs: config.timeout,
    });
  } catch (e) {
    throw new AxiosError(typeof e === 'string' ? e : '请求失败', AxiosError.ERR_NETWORK, config);
  }
  const response: AxiosResponse = {
    data: answer.body,
    status: answer.status,
    statusText: '',
    headers: {},
    config,
  };
  if (answer.status >= 200 && answer.status <= 299) return response;
  throw new AxiosError(
    `Request failed with status code ${answer.status}`,
    answer.status >= 500 ? AxiosError.ERR_BAD_RESPONSE : AxiosError.ERR_BAD_REQUEST,
    config,
    null,
    response,
  );
};
