import { AxiosError, type AxiosResponse, type InternalAxiosRequestConfig } from 'axios';
import { expect, test } from 'vitest';
import { load_failure_text } from './failure_text';
import { service_data } from './load';

const config = { headers: {} } as InternalAxiosRequestConfig;
/** An answer outside 2xx, as the client rejects it (its body already read as JSON where it is JSON). */
const answered = (status: number, data: unknown) =>
  Promise.reject(
    new AxiosError(`Request failed with status code ${status}`, AxiosError.ERR_BAD_RESPONSE, config, null, {
      status,
      data,
    } as AxiosResponse),
  );
const no_answer = (text: string) => Promise.reject(new AxiosError(text, AxiosError.ERR_NETWORK, config));
const reply = (body: unknown) => Promise.resolve(body);

test.each([
  ['no connection', () => no_answer('请求失败：Could not connect to server'), '无法连接到服务，请检查网络后重试'],
  ['the host timed out', () => no_answer('请求失败：Operation timed out after 10001 milliseconds'), '连接服务超时，请稍后重试'],
  ['the client timed out', () => Promise.reject(new AxiosError('timeout', AxiosError.ECONNABORTED, config)), '连接服务超时，请稍后重试'],
  ['HTTP 502 with a page', () => answered(502, '<html>Bad Gateway</html>'), '服务返回错误（HTTP 502）'],
  ['HTTP 500 with a message', () => answered(500, { code: 50000, msg: '数据库维护中' }), '服务返回错误：数据库维护中'],
  ['a refusal with a message', () => reply({ code: 40000, msg: '服务繁忙', data: null }), '服务返回错误：服务繁忙'],
  ['a refusal whose message is no text', () => reply({ code: 40000, msg: { t: 1 }, data: null }), '服务返回错误（错误码 40000）'],
  ['a refusal without a code', () => reply({ msg: '', data: [] }), '服务返回错误'],
  ['a body that is not JSON', () => reply('<html>502</html>'), '服务返回了无法识别的内容'],
  ['data of another shape', () => reply({ code: 10000, data: 'x' }), '服务返回的数据无法识别'],
])('%s', async (_, call, text) => {
  const error = await service_data(call(), (d) => (Array.isArray(d) ? d : null)).catch((e: unknown) => e);
  expect(load_failure_text(error)).toBe(text);
});

test('a long message is cut by characters; a failure that is not the service’s has no line', () => {
  return service_data(reply({ code: 40000, msg: '长'.repeat(10_000) }), () => null).catch((e: unknown) => {
    const text = load_failure_text(e)!;
    expect([...text].length).toBe('服务返回错误：'.length + 200 + 1);
    expect(text.endsWith('长…')).toBe(true);
    expect(load_failure_text(new TypeError('render'))).toBeNull();
  });
});
