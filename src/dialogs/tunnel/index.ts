// The dialogs that change an existing tunnel, for the screens that open them.
export { DeleteTunnelDialog, type DeleteTunnelDialogProps } from './DeleteTunnelDialog';
export { MigrateNodeDialog, type MigrateNodeDialogProps } from './MigrateNodeDialog';
export { PortMappingDialog, type MappingToEdit, type PortMappingDialogProps } from './PortMappingDialog';
export { RenameTunnelDialog, type RenameTunnelDialogProps } from './RenameTunnelDialog';
