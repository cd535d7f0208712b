import { createContext } from 'react';

export interface ConsoleActions { logout(): Promise<void> }

export const ConsoleActionsContext = createContext<ConsoleActions>({ logout: async () => {} });
