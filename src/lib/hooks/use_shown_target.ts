// The target a closing dialog keeps showing: the last one set, so that its texts stay while the
// dialog fades out after the screen cleared it.
import { useState } from 'react';

export function useShownTarget<T>(target: T | null): T | null {
  const [shown, setShown] = useState(target);
  if (target !== null && target !== shown) setShown(target);
  return target ?? shown;
}
