// The service's reply envelope.
export const ok = (data = null) => ({ code: 10000, msg: 'ok', data });
export const bad = (msg, code = 40000) => ({ code, msg, data: null });
