// The tunnel list route's module: its loader and its screen.
export { load_tunnels_page as loader } from './loader';
export { TunnelListScreen as Component } from './TunnelListScreen';
