// The service lists that the tunnel dialogs load while they are open.
import { useMemo } from 'react';
import { adapt_domains, adapt_node_areas } from '../../lib/api/adapters';
import { get_able_nodes, get_domains } from '../../lib/api/endpoints';
import type { DomainRecord } from '../../lib/api/records';
import { useServiceData } from '../../lib/hooks/use_service_data';
import { to_node_options, type NodeOption } from '../../lib/view_models';

const NO_DOMAINS: DomainRecord[] = [];
const NO_NODES: NodeOption[] = [];
/** Nodes, or null for data of another shape (a failure, never an empty list). */
const to_nodes = (data: unknown) => {
  const areas = adapt_node_areas(data);
  return areas && to_node_options(areas);
};

// The hooks carry their names as exported bindings; the functions' own names mark them as hooks.

/** The account's root domains as the mapping fields offer them. */
export interface DomainChoices {
  list: DomainRecord[];
  loading: boolean;
  /** The last load failed (an error, a body that is not JSON, data of another shape, a time-out). */
  failed: boolean;
  reload: () => void;
}

/** The account's root domains, loaded each time `enabled` turns true and on `reload`. */
export const use_user_domains = function useUserDomains(enabled: boolean): DomainChoices {
  const { value, loading, failed, reload } = useServiceData(enabled, get_domains, adapt_domains, NO_DOMAINS);
  return useMemo(() => ({ list: value, loading, failed, reload }), [value, loading, failed, reload]);
};

/**
 * The access nodes the account may use, loaded each time `enabled` turns true and on `reload`.
 * `loaded`: this opening's load gave them; `failed`: it did not (the nodes are an earlier load's).
 */
export const use_able_nodes = function useAbleNodes(enabled: boolean): {
  nodes: NodeOption[];
  loading: boolean;
  loaded: boolean;
  failed: boolean;
  reload: () => void;
} {
  const { value, ...state } = useServiceData(enabled, get_able_nodes, to_nodes, NO_NODES);
  return { nodes: value, ...state };
};
