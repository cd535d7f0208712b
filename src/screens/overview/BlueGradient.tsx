// The overview's light-blue to blue fill, as SVG definitions under `id`.
export function BlueGradient({ id, diagonal = false }: { id: string; diagonal?: boolean }) {
  return (
    <defs>
      <linearGradient id={id} x1="0" y1="0" x2="1" y2={diagonal ? 1 : 0}>
        <stop offset="0" stopColor="#49c8f6" />
        <stop offset="1" stopColor="var(--mx-blue)" />
      </linearGradient>
    </defs>
  );
}
