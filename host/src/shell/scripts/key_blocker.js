// Cancels the default action of the key presses listed by the shell (window.__MURVEX_INIT__.blockedKeys:
// entries {key, ctrl, shift}) and, when asked, of the context menu.
(function () {
  'use strict';
  var init = window.__MURVEX_INIT__ || {};
  var blocked = init.blockedKeys || [];
  window.addEventListener('keydown', function (e) {
    // Letters compare without case, so Control + Shift + "r" matches the event's "R".
    var key = e.key && e.key.length === 1 ? e.key.toLowerCase() : e.key;
    for (var i = 0; i < blocked.length; i++) {
      var b = blocked[i];
      if (b.key === key && b.ctrl === e.ctrlKey && b.shift === e.shiftKey) {
        e.preventDefault();
        return;
      }
    }
  }, true);
  if (init.blockContextMenu) {
    window.addEventListener('contextmenu', function (e) { e.preventDefault(); }, true);
  }
})();
