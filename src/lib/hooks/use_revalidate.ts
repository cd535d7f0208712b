// Re-running the current routes' loaders, with the outcome the caller needs for its toast.
import { useCallback, useContext } from 'react';
import { UNSAFE_DataRouterContext } from 'react-router';

/**
 * Returns a function that revalidates every active route and resolves to true when the router
 * ended without route errors, false when any route (the console's session guard included) failed.
 */
export function useRevalidate(): () => Promise<boolean> {
  const context = useContext(UNSAFE_DataRouterContext);
  return useCallback(async () => {
    const router = context?.router;
    if (!router) throw new Error('useRevalidate needs a data router');
    await router.revalidate();
    return !router.state.errors;
  }, [context]);
}
