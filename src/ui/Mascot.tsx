// The login screen's waving mascot, drawn for the light or the dark theme.
export function Mascot({ dark }: { dark: boolean }) {
  const body = dark ? '#3d8bff' : '#1677ff';
  const face = dark ? '#171b24' : '#ffffff';
  return (
    <svg className="mx-mascot" data-variant={dark ? 'dark' : 'light'} viewBox="0 0 220 164" role="img" aria-label="">
      <ellipse cx="110" cy="156" rx="70" ry="7" fill={dark ? 'rgba(255,255,255,.06)' : 'rgba(29,33,41,.06)'} />
      <rect x="60" y="50" width="100" height="100" rx="40" fill={body} />
      <rect x="76" y="72" width="68" height="44" rx="20" fill={face} />
      <circle cx="96" cy="94" r="6" fill={body} />
      <circle cx="124" cy="94" r="6" fill={body} />
      <path d="M101 106q9 7 18 0" stroke={body} strokeWidth="3" fill="none" strokeLinecap="round" />
      <path className="mx-mascot-arm" d="M158 92q22-12 26-38" stroke={body} strokeWidth="14" fill="none" strokeLinecap="round" />
      <path d="M62 100q-14 14-10 32" stroke={body} strokeWidth="14" fill="none" strokeLinecap="round" />
    </svg>
  );
}
