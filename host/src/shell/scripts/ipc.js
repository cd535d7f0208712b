// The page's bridge to the host, injected at document start into the main frame of both windows.
// It reads the per-window values that the shell injects just before it (window.__MURVEX_INIT__).
//
// Page-facing API (window.__MURVEX_IPC__):
//   label                          this window's label ("login" or "console")
//   composited                     false when the view draws without a compositor (every change
//                                  repaints what lies under it, filters included)
//   invoke(cmd, payload)           Promise: resolves with the JSON answer, rejects with the error text.
//                                  A Uint8Array or ArrayBuffer payload is sent as a raw byte body.
//   channel(onMessage)             a channel object to pass inside a payload; the host sends it messages
//   listen(event, handler, target) Promise of an unlisten function; target: undefined (any) or a label
// Host-facing (called by the shell with the JSON text of an array of messages, oldest first):
//   dispatch('[message, ...]'), each {kind: "event", event, payload, ids} or {kind: "channel", id, payload}
//   (an event goes to the listeners whose ids the host names: it decides who hears an event sent
//   to one window)
(function () {
  'use strict';
  var init = window.__MURVEX_INIT__ || {};
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.murvex;
  var listeners = new Map(); // id -> {event, handler}
  var channels = new Map(); // id -> onMessage
  var nextChannel = 1;
  var parse = JSON.parse; // as it was before any page script ran

  function bytesToBase64(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  function invoke(cmd, payload) {
    if (!handler) return Promise.reject('host bridge unavailable');
    var message = { cmd: String(cmd), token: init.token };
    if (payload instanceof ArrayBuffer) payload = new Uint8Array(payload);
    if (payload instanceof Uint8Array) message.raw = bytesToBase64(payload);
    else message.payload = payload === undefined ? {} : payload;
    var text;
    try { text = JSON.stringify(message); } catch (e) { return Promise.reject(String(e)); }
    return handler.postMessage(text).then(function (reply) {
      var answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }

  function channel(onMessage) {
    var id = nextChannel++;
    channels.set(id, onMessage);
    return { id: id, toJSON: function () { return '__CHANNEL__:' + id; }, close: function () { channels.delete(id); } };
  }

  function listen(event, fn, target) {
    return invoke('plugin:event|listen', { event: event, target: target === undefined ? null : target }).then(function (id) {
      listeners.set(id, { event: event, handler: fn });
      return function unlisten() {
        if (!listeners.delete(id)) return Promise.resolve();
        return invoke('plugin:event|unlisten', { event: event, eventId: id });
      };
    });
  }

  // A handler that throws is reported and the rest of the batch still arrives.
  function run(fn, arg) {
    try { fn(arg); } catch (e) { console.error(e); }
  }

  function dispatch(text) {
    var messages;
    try { messages = parse(text); } catch (e) { console.error(e); return; }
    if (!Array.isArray(messages)) return;
    for (var i = 0; i < messages.length; i++) deliver(messages[i]);
  }

  function deliver(message) {
    if (!message) return;
    if (message.kind === 'channel') {
      var onMessage = channels.get(message.id);
      if (onMessage) run(onMessage, message.payload);
      return;
    }
    var ids = Array.isArray(message.ids) ? message.ids : [];
    listeners.forEach(function (entry, id) {
      if (entry.event !== message.event || ids.indexOf(id) < 0) return;
      run(entry.handler, { event: message.event, id: id, payload: message.payload });
    });
  }

  Object.defineProperty(window, '__MURVEX_IPC__', {
    value: Object.freeze({ label: init.label, composited: init.composited !== false, invoke: invoke, channel: channel, listen: listen, dispatch: dispatch }),
    writable: false,
    configurable: false,
  });
})();
