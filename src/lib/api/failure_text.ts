// What a screen says about data it could not load: that the service could not be reached, or that
// it answered with an error, and then its own message when it sent one.
import { ServiceDataError } from './load';

/** The longest service message shown, in characters; the lines that show it cut it to their room. */
export const SHOWN_MSG_LIMIT = 200;

function cut(msg: string): string {
  const chars = [...msg];
  return chars.length <= SHOWN_MSG_LIMIT ? msg : `${chars.slice(0, SHOWN_MSG_LIMIT).join('')}…`;
}

/** The line for a loader's failure; null for a failure that is not the service's (a screen that could not render). */
export function load_failure_text(error: unknown): string | null {
  if (!(error instanceof ServiceDataError)) return null;
  if (error.failure === 'no-reply') return '无法连接到服务，请检查网络后重试';
  if (error.failure === 'timed-out') return '连接服务超时，请稍后重试';
  if (error.msg) return `服务返回错误：${cut(error.msg)}`;
  switch (error.failure) {
    case 'status':
      return `服务返回错误（HTTP ${error.code}）`;
    case 'refused':
      return error.code === null ? '服务返回错误' : `服务返回错误（错误码 ${error.code}）`;
    case 'not-an-envelope':
      return '服务返回了无法识别的内容';
    default:
      return '服务返回的数据无法识别';
  }
}
