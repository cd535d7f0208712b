// The domains screen's search: the domain and its note, ignoring letter case.
import type { DomainView } from './loader';

/** The domains that pass `search` (taken as typed); every domain when it is empty. */
export function filter_domains(domains: DomainView[], search: string): DomainView[] {
  if (!search) return domains;
  const q = search.toLowerCase();
  return domains.filter((d) => `${d.domain} ${d.note}`.toLowerCase().includes(q));
}
