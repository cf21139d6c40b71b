// The studio's interface for its page, injected before any of the page's own scripts run.
//
// Calls cross as JSON texts and answers come back as one envelope text, {"ok": reply} or
// {"err": failure}; bytes go as the body of a POST to the page's own origin. Events arrive through
// deliver(), which the shell calls with the payload as a text argument.
(function () {
  'use strict';
  // A second injection (a frame that loads this again) keeps the first interface and its listeners.
  if (window.__LUMACREST_SHELL__) return;

  const channel = window.webkit.messageHandlers.lumacrest;
  const listeners = new Map(); // shell listener id -> { event, handler }
  let nextHandler = 1;

  function settle(envelopeText) {
    let envelope;
    try {
      envelope = JSON.parse(envelopeText);
    } catch (error) {
      throw String(envelopeText);
    }
    if (envelope !== null && typeof envelope === 'object' && 'ok' in envelope) return envelope.ok;
    if (envelope !== null && typeof envelope === 'object' && 'err' in envelope) throw envelope.err;
    throw String(envelopeText);
  }

  function argsText(args) {
    return JSON.stringify(args === undefined || args === null ? {} : args);
  }

  function invoke(cmd, args) {
    let message;
    try {
      message = '{"cmd":' + JSON.stringify(String(cmd)) + ',"args":' + argsText(args) + '}';
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return channel.postMessage(message).then(settle);
  }

  // A Blob is read into memory first: the web view cannot hand a Blob-backed body to the shell.
  function bodyBytes(bytes) {
    if (typeof Blob !== 'undefined' && bytes instanceof Blob) return bytes.arrayBuffer();
    return Promise.resolve(bytes);
  }

  function invokeWithBytes(cmd, args, bytes) {
    let address;
    try {
      address = '/__invoke/' + encodeURIComponent(String(cmd)) + '?args=' + encodeURIComponent(argsText(args));
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return bodyBytes(bytes).then(function (body) {
      return fetch(address, {
        method: 'POST',
        headers: { 'Content-Type': 'application/octet-stream' },
        body: body,
      });
    }).then(function (response) {
      return response.text().then(function (text) {
        if (!response.ok) throw 'Command ' + String(cmd) + ' failed with HTTP status ' + response.status;
        return settle(text);
      });
    });
  }

  function unlisten(event, eventId) {
    if (!listeners.delete(eventId)) return Promise.resolve();
    return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const handlerNumber = nextHandler++;
    return invoke('plugin:event|listen', { event: String(event), handler: handlerNumber }).then(function (eventId) {
      listeners.set(eventId, { event: String(event), handler: handler });
      return function () {
        return unlisten(String(event), eventId);
      };
    });
  }

  // Each handler gets {event, id, payload}; one that throws does not keep the event from the rest.
  function deliver(name, payloadText) {
    const payload = JSON.parse(payloadText);
    listeners.forEach(function (listener, id) {
      if (listener.event !== name) return;
      try {
        listener.handler({ event: name, id: id, payload: payload });
      } catch (error) {
        console.error(error);
      }
    });
  }

  function convertFileSrc(path) {
    return 'asset://localhost/' + encodeURIComponent(String(path));
  }

  const shell = Object.freeze({
    invoke: invoke,
    invokeWithBytes: invokeWithBytes,
    listen: listen,
    convertFileSrc: convertFileSrc,
    deliver: deliver,
  });
  Object.defineProperty(window, '__LUMACREST_SHELL__', { value: shell, enumerable: false });
  Object.defineProperty(window, '__LUMACREST_DESKTOP__', { value: true, enumerable: false });
})();
