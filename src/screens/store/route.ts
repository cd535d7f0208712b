// The store route's module: its loader and its screen.
export { load_store_page as loader } from './loader';
export { StoreScreen as Component } from './StoreScreen';
