// The quiet mark of kept data shown while their load runs (coming back to a screen shown before):
// "正在刷新…" in a corner of the content pane, only once the load has taken a moment, so that a
// quick answer shows nothing.
import { useEffect, useState } from 'react';
import { useShownMarks } from '../lib/shown_data';

/** The mark shows once a load behind kept data has run this long. */
export const REFRESHING_MARK_AFTER_MS = 400;

function LateMark() {
  const [late, setLate] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setLate(true), REFRESHING_MARK_AFTER_MS);
    return () => clearTimeout(timer);
  }, []);
  if (!late) return null;
  return (
    <div className="mx-refreshing" role="status" data-testid="refreshing-mark">
      正在刷新…
    </div>
  );
}

export function RefreshingMark() {
  return useShownMarks().refreshing ? <LateMark /> : null;
}
