// The domains route's module: its loader and its screen.
export { load_domains_page as loader } from './loader';
export { DomainsScreen as Component } from './DomainsScreen';
