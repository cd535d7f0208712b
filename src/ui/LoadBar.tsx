// A node's load as a short bar; above BUSY_LOAD it is drawn in the busy style.
export const BUSY_LOAD = 0.7;

/** `load` from 0 to 1, or null when the node reports none (an empty bar). */
export function LoadBar({ load }: { load: number | null | undefined }) {
  const known = typeof load === 'number' && Number.isFinite(load);
  const pct = known ? Math.round(Math.min(1, Math.max(0, load)) * 100) : 0;
  const busy = known && load > BUSY_LOAD;
  return (
    <span className={busy ? 'mx-load busy' : 'mx-load'} role="meter" aria-valuemin={0} aria-valuemax={100} aria-valuenow={pct}>
      <i style={{ width: `${pct}%` }} />
    </span>
  );
}
