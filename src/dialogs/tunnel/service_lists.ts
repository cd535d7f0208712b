// The service lists that the tunnel dialogs load while they are open.
import { adapt_domains, adapt_node_areas } from '../../lib/api/adapters';
import { get_able_nodes, get_domains } from '../../lib/api/endpoints';
import type { DomainRecord } from '../../lib/api/records';
import { useServiceData, type ServiceList } from '../../lib/hooks/use_service_data';
import { to_node_options, type NodeOption } from '../../lib/view_models';

/** Nodes, or null for data of another shape (a failure, never an empty list). */
const to_nodes = (data: unknown) => {
  const areas = adapt_node_areas(data);
  return areas && to_node_options(areas);
};

/** The account's root domains as the mapping fields offer them. */
export type DomainChoices = ServiceList<DomainRecord[]>;
/** The access nodes the account may use. */
export type NodeChoices = ServiceList<NodeOption[]>;

// The hooks carry their names as exported bindings; the functions' own names mark them as hooks.

/** The account's root domains, loaded each time `enabled` turns true and on `reload`. */
export const use_user_domains = function useUserDomains(enabled: boolean): DomainChoices {
  return useServiceData(enabled, get_domains, adapt_domains);
};

/** The access nodes the account may use, loaded each time `enabled` turns true and on `reload`. */
export const use_able_nodes = function useAbleNodes(enabled: boolean): NodeChoices {
  return useServiceData(enabled, get_able_nodes, to_nodes);
};
