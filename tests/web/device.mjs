// What both browser tests share: where the device program and the output are,
// the flags of Debian's headless Chromium, and a device serving its page on a
// free port.
//
// CORVANE_DEVICE names the device program (default: build/sim/corvane-device),
// CORVANE_WEB_OUTPUT the folder for pictures and scripts (default: build/web-test).

import { spawn } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const deviceProgram = process.env.CORVANE_DEVICE || join(repo, 'build', 'sim', 'corvane-device');
export const output = process.env.CORVANE_WEB_OUTPUT || join(repo, 'build', 'web-test');
export const chromiumFlags = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Starts the device's web page on a free port; `address` resolves with its address.
export function startDevice(folder) {
  const child = spawn(deviceProgram, ['--device', folder, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  const address = new Promise((resolveAddress, reject) => {
    child.stdout.on('data', (chunk) => {
      log += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(log);
      if (match) resolveAddress(match[0].replace(/\/$/, ''));
    });
    child.stderr.on('data', (chunk) => { log += chunk; });
    child.on('exit', (code) => reject(new Error('the device ended (' + code + '): ' + log)));
  });
  return { child, address, log: () => log };
}

// Ends the device as Ctrl-C would; resolves with its exit status.
export function stopDevice(child) {
  return new Promise((resolveStop) => {
    if (child.exitCode !== null) return resolveStop(child.exitCode);
    child.on('exit', (code) => resolveStop(code));
    child.kill('SIGINT');
  });
}

// The device's state as the page fetches it.
export async function deviceState(page) {
  return page.evaluate(async () => (await fetch('/api/state')).json());
}
