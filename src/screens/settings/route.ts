// The settings route's module: its screen (it has no loader).
export { SettingsScreen as Component } from './SettingsScreen';
