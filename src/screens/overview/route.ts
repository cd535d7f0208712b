// The overview route's module: its loader and its screen.
export { load_overview_page as loader } from './loader';
export { OverviewScreen as Component } from './OverviewScreen';
