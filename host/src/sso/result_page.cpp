#include "sso/result_page.hpp"

#include <string_view>

#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "common/result.hpp"

namespace murvex::sso {
namespace {

// The logo mark, also inlined as the favicon so that the browser asks the sign-in port for nothing.
#define MURVEX_LOGO_PATH "M4 26V8l10 10L24 8v18h-4V17l-6 6-6-6v9z"

constexpr std::string_view kHead = R"HTML(<!doctype html>
<html lang="zh-CN" class="state-{{STATE}}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>Murvex · {{TITLE}}</title>
<link rel="icon" href="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 28 34'%3E%3Cpath fill='%2312a150' d=')HTML" MURVEX_LOGO_PATH
                                   R"HTML('/%3E%3C/svg%3E">
<style>)HTML";

constexpr std::string_view kStyle = R"CSS(
:root{--accent:#12a150;--badge:#e7f7ee;--bg:#f5f6f8;--card:#ffffff;--text:#1f2328;--muted:#656d76}
.state-fail{--accent:#e5484d;--badge:#fdecec}
.state-expired{--accent:#c27803;--badge:#fdf3e1}
@media (prefers-color-scheme: dark){
:root{--accent:#3ecf8e;--badge:rgba(62, 207, 142, .15);--bg:#111315;--card:#1b1e21;--text:#e6e8eb;--muted:#9aa3ad}
.state-fail{--accent:#ff6369;--badge:rgba(255, 99, 105, .15)}
.state-expired{--accent:#f5a524;--badge:rgba(245, 165, 36, .15)}
}
*{box-sizing:border-box}
html,body{height:100%;margin:0}
body{display:flex;align-items:center;justify-content:center;background:var(--bg);color:var(--text);
font-family:-apple-system,BlinkMacSystemFont,"PingFang SC","Noto Sans CJK SC","Microsoft YaHei",sans-serif}
.card{max-width:28em;width:calc(100% - 2em);padding:2.5em 2em 1.5em;border-radius:1.25em;background:var(--card);
text-align:center;box-shadow:0 .5em 2em rgba(0,0,0,.08);font-size:clamp(16px,2vw,27px);animation:rise .45s ease-out both}
.badge{position:relative;width:4.5em;height:4.5em;margin:0 auto 1.25em;border-radius:50%;background:var(--badge);
display:flex;align-items:center;justify-content:center;animation:pop .5s .1s ease-out both}
.badge svg{width:2.25em;height:2.25em;stroke:var(--accent);fill:none;stroke-width:3;stroke-linecap:round;stroke-linejoin:round}
.halo{position:absolute;inset:0;border-radius:50%;border:2px solid var(--accent);opacity:0}
.state-ok .halo{animation:halo 1.2s .4s ease-out 1}
.mark-fail,.mark-expired,.state-fail .mark-ok,.state-expired .mark-ok{display:none}
.state-fail .mark-fail,.state-expired .mark-expired{display:block}
h1{margin:0 0 .5em;font-size:1.5em;animation:fade .4s .2s both}
p{margin:0 0 1.75em;color:var(--muted);line-height:1.6;animation:fade .4s .3s both}
footer{display:flex;align-items:center;justify-content:center;gap:.4em;color:var(--muted);font-size:.85em;animation:fade .4s .4s both}
footer svg{width:1.1em;height:1.1em;fill:var(--accent)}
@keyframes rise{from{opacity:0;transform:translateY(.75em)}to{opacity:1;transform:none}}
@keyframes pop{from{transform:scale(.6)}to{transform:scale(1)}}
@keyframes fade{from{opacity:0}to{opacity:1}}
@keyframes halo{from{opacity:.6;transform:scale(1)}to{opacity:0;transform:scale(1.6)}}
@media (prefers-reduced-motion: reduce){*{animation:none!important}}
)CSS";

constexpr std::string_view kBody = R"HTML(</style>
</head>
<body>
<main class="card">
<div class="badge"><span class="halo"></span>
<svg class="mark-ok" viewBox="0 0 24 24"><path d="M5 12.5l4.5 4.5L19 7.5"/></svg>
<svg class="mark-fail" viewBox="0 0 24 24"><path d="M6 6l12 12M18 6L6 18"/></svg>
<svg class="mark-expired" viewBox="0 0 24 24"><circle cx="12" cy="12" r="8.5"/><path d="M12 7.5V12l3 2"/></svg>
</div>
<h1>{{TITLE}}</h1>
<p id="tip">{{TIP}}</p>
<footer><svg viewBox="0 0 28 34"><path d=")HTML" MURVEX_LOGO_PATH
                                   R"HTML("/></svg><b>Murvex</b><span>·</span><span>穆维内网穿透</span></footer>
</main>
<script>)HTML";

// The page's one script. The page's address leads to the sign-in port, which another local user may
// bind once the application has ended, and a browser asks that address again on a reload, a step back
// or forward and a restored session. So the page first moves its tab, in place of its own history
// entry, to a copy of itself that has no network address: a blob: document of its own markup
// (browsers refuse a page's navigation to a data: document). The copy holds the page's fixed texts
// only, never the callback's query, and a later reload of it finds nothing, since a blob lives only
// as long as the page that made it. Then, after a success, it tries to close the tab; a browser
// refuses that silently for a tab with more history than this one entry, and the tip then says so. A
// browser that refuses the copy leaves the page where it is, doing the same.
constexpr std::string_view kScript = R"JS(
(function () {
  var root = document.documentElement;
  if (location.protocol !== 'blob:') {
    try {
      var copy = new Blob(['<!doctype html>' + root.outerHTML], { type: 'text/html;charset=utf-8' });
      location.replace(URL.createObjectURL(copy));
    } catch (e) {}
  }
  if (root.classList.contains('state-ok')) {
    setTimeout(function () {
      window.close();
      setTimeout(function () {
        var tip = document.getElementById('tip');
        if (tip) tip.textContent = '客户端将自动进入控制台，您可以关闭此页面';
      }, 400);
    }, 1800);
  }
})();
)JS";

constexpr std::string_view kEnd = R"HTML(</script>
</body>
</html>
)HTML";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

// A policy's source expression for an inline element with exactly this text.
std::string source_digest(std::string_view text) { return "'sha256-" + base64_encode(sha256(text)) + "'"; }

struct Texts {
  std::string_view state, title, tip;
};

Texts texts_of(ResultPage kind) {
  switch (kind) {
    case ResultPage::Success:
      return {"ok", "登录成功", "客户端将自动进入控制台，本页面即将自动关闭"};
    case ResultPage::Failure:
      return {"fail", "登录失败", "授权未完成，请返回 Murvex 客户端重新尝试"};
    case ResultPage::Expired:
      return {"expired", "登录已失效", "本次登录已被替代或已过期，请返回 Murvex 客户端"};
  }
  fatal("unknown result page");
}

}  // namespace

std::string render_result_page(ResultPage kind) {
  const Texts texts = texts_of(kind);
  // Style and script go in as they are, so that their digests in the policy are those of what is sent.
  auto fill = [&](std::string_view part) {
    std::string text(part);
    replace_all(text, "{{STATE}}", texts.state);
    replace_all(text, "{{TITLE}}", texts.title);
    replace_all(text, "{{TIP}}", texts.tip);
    return text;
  };
  std::string page = fill(kHead);
  page.append(kStyle).append(fill(kBody)).append(kScript).append(kEnd);
  return page;
}

const std::string& result_page_policy() {
  static const std::string policy = "default-src 'none'; script-src " + source_digest(kScript) + "; style-src " +
                                    source_digest(kStyle) +
                                    "; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
  return policy;
}

}  // namespace murvex::sso
