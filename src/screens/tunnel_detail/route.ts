// The tunnel detail route's module: its loader and its screen.
export { tunnel_detail_loader as loader } from './loader';
export { TunnelDetailScreen as Component } from './TunnelDetailScreen';
