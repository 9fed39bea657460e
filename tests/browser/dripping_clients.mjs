// Slow clients on the loopback: connections that send a request line and headers that never
// end, one byte every `dripMs`. Each one the server closes is opened again `reopenAfterMs`
// later, so the crowd stays the same size until stop().

import net from 'node:net';

// Opened `count` at a time per `rampMs`, so that the listen queue is not flooded at once;
// spread over a few loopback source addresses, so that a crowd that is closed and opened
// again many times does not use up one address's ports.
const RAMP_BATCH = 500;
const SOURCE_ADDRESSES = ['127.0.0.1', '127.0.0.2', '127.0.0.3', '127.0.0.4'];

export function drip(port, count, { dripMs = 1000, reopenAfterMs = 0, rampMs = 50 } = {}) {
  const request = `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${'X-Slow: y\r\n'.repeat(100)}`;
  const sockets = new Set();
  // closedByServer: every close not asked for by stop(); cutShort: those before `cutBeforeMs`
  // of the connection's life, which no deadline of the server explains.
  const figures = { opened: 0, connected: 0, closedByServer: 0, cutShort: 0 };
  const cutBeforeMs = 4000;
  let stopped = false;
  const timers = new Set();
  function later(ms, run) {
    const timer = setTimeout(() => {
      timers.delete(timer);
      run();
    }, ms);
    timers.add(timer);
  }
  function open(index) {
    if (stopped) return;
    const socket = net.connect({ port, host: '127.0.0.1',
      localAddress: SOURCE_ADDRESSES[index % SOURCE_ADDRESSES.length] });
    figures.opened += 1;
    sockets.add(socket);
    let connectedAt = 0;
    let at = 0;
    const timer = setInterval(() => {
      if (connectedAt && at < request.length) socket.write(request[at++]);
    }, dripMs);
    socket.on('connect', () => {
      connectedAt = Date.now();
      figures.connected += 1;
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      clearInterval(timer);
      sockets.delete(socket);
      if (stopped) return;
      figures.closedByServer += 1;
      if (connectedAt && Date.now() - connectedAt < cutBeforeMs) figures.cutShort += 1;
      if (reopenAfterMs) later(reopenAfterMs, () => open(index));
      else open(index);
    });
  }
  for (let first = 0; first < count; first += RAMP_BATCH) {
    later((first / RAMP_BATCH) * rampMs, () => {
      for (let i = first; i < Math.min(count, first + RAMP_BATCH); i += 1) open(i);
    });
  }
  return {
    figures,
    open: () => sockets.size,
    stop() {
      stopped = true;
      for (const timer of timers) clearTimeout(timer);
      for (const socket of sockets) socket.destroy();
    },
  };
}
