// Root domains: the user's own (type 1), which can be added and deleted, and the service's built-in
// ones (type 2), which take TXT verification records. A domain that a mapping uses stays.
import { next_id } from '../state.mjs';
import { bad, ok } from './envelope.mjs';

const find_domain = (data, id) => data.domains.find((d) => String(d.id) === String(id));

export const routes = {
  'GET /user/domain/list': ({ data }) => ok(data.domains),
  'POST /user/domain/add': ({ data, body, now }) => {
    const url = String(body.url ?? '').trim();
    if (!url) return bad('域名不能为空');
    if (data.domains.some((d) => d.domain === url)) return bad('域名已存在');
    data.domains.push({ id: next_id(), domain: url, note: String(body.note ?? ''), type: 1, created_time: now });
    return ok();
  },
  'POST /user/domain/verify': ({ data, body }) => {
    const d = find_domain(data, body.domain);
    if (!d) return bad('域名不存在');
    if (d.type !== 2) return bad('仅内置域名可添加验证记录');
    if (body.type !== 'TXT') return bad('仅支持 TXT 记录');
    if (!body.record || !body.value) return bad('主机记录与记录值不能为空');
    return ok();
  },
  'DELETE /user/domain': ({ data, q }) => {
    const d = find_domain(data, q.get('domainId'));
    if (!d) return bad('域名不存在');
    if (d.type === 2) return bad('内置域名不可删除');
    const used = data.tunnels.some((t) => (t.proxy_info ?? []).some((m) => m.domain?.endsWith(`.${d.domain}`)));
    if (used) return bad('该域名正被端口映射使用，请先删除相关映射');
    data.domains = data.domains.filter((x) => x !== d);
    return ok();
  },
};
