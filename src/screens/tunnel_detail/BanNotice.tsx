// What a banned tunnel's body shows instead of its chain, mappings, traffic and log.

function Hand() {
  return (
    <svg className="td-ban-hand" width="76" height="76" viewBox="0 0 76 76" aria-hidden="true">
      <circle cx="38" cy="38" r="36" fill="rgba(245, 63, 63, .1)" />
      <path
        d="M27 41V24.5a3 3 0 016 0V36M33 35V19.5a3 3 0 016 0V35M39 35V21.5a3 3 0 016 0V37M45 37v-9.5a3 3 0 016 0V45c0 8-5.5 13-13 13-5 0-8.6-2.4-11-6.5l-5.6-9.7a3 3 0 015.2-3L27 43"
        fill="none"
        stroke="var(--mx-red)"
        strokeWidth="2.6"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

export function BanNotice({ reason }: { reason: string }) {
  return (
    <div className="td-ban" data-ban="">
      <Hand />
      <h3>隧道已被封禁</h3>
      <p>{reason || '该隧道因违反使用规则被封禁，端口转发已全部停止。'}</p>
    </div>
  );
}
