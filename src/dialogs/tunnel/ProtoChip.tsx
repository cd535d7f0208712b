// A mapping's protocol as a small chip in capitals, coloured per protocol.
export function ProtoChip({ protocol }: { protocol: string }) {
  const p = protocol.toLowerCase();
  return <span className={`tn-proto tn-proto-${p}`}>{p.toUpperCase()}</span>;
}
