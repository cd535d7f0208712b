// Re-running the current routes' loaders, with the outcome the caller needs for its toast.
import { useCallback, useContext } from 'react';
import { UNSAFE_DataRouterContext } from 'react-router';
import { has_failed_parts } from '../api/load';

/**
 * Returns a function that revalidates every active route and resolves to true only when every
 * call succeeded: false when any route (the console's session guard included) failed, kept the
 * data it showed because its reload failed, or loaded without a part of its data.
 */
export function useRevalidate(): () => Promise<boolean> {
  const context = useContext(UNSAFE_DataRouterContext);
  return useCallback(async () => {
    const router = context?.router;
    if (!router) throw new Error('useRevalidate needs a data router');
    await router.revalidate();
    const { errors, matches, loaderData } = router.state;
    return !errors && !matches.some((m) => has_failed_parts(loaderData[m.route.id]));
  }, [context]);
}
