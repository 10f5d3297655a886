// From a click on the web page to the new picture of the screen, in Debian's
// headless Chromium against a device program on 127.0.0.1: taps on the demo
// catalogue's grid and rows, and switches between apps. Each sample is timed in
// the page from the pointer event to the decoded picture of the generation the
// click produced. Prints one JSON object: the samples of each kind, in ms.
//   node bench/web/click-to-picture.mjs DEVICE_PROGRAM [SAMPLES]

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(resolve(here, '..', '..'), 'tests', 'web', 'package.json'));
const { chromium } = require('playwright-core');
const program = process.argv[2];
const samples = Number(process.argv[3] || 30);

const folder = mkdtempSync(join(tmpdir(), 'corvane-webbench-'));
const child = spawn(program, ['--device', join(folder, 'device'), '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((ok, fail) => {
  let log = '';
  child.stdout.on('data', (c) => {
    log += c;
    const m = /http:\/\/127\.0\.0\.1:\d+/.exec(log);
    if (m) ok(m[0]);
  });
  child.on('exit', () => fail(new Error('the device ended: ' + log)));
});
// The device goes with this program, however it ends.
process.on('exit', () => child.kill('SIGINT'));
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
await page.goto(base + '/');
await page.waitForFunction(() => document.getElementById('screen').naturalWidth > 0);

// Runs one action in the page and times it to the next picture shown.
async function timed(action) {
  return page.evaluate(async (action) => {
    const img = document.getElementById('screen');
    const before = img.dataset.generation;
    const start = performance.now();
    if (action.kind === 'tap') {
      const r = img.getBoundingClientRect();
      const scale = img.clientWidth / img.naturalWidth;
      const at = { clientX: r.left + img.clientLeft + action.x * scale, clientY: r.top + img.clientTop + action.y * scale,
        bubbles: true, pointerId: 1 };
      img.dispatchEvent(new PointerEvent('pointerdown', at));
      img.dispatchEvent(new PointerEvent('pointerup', at));
    } else {
      document.querySelector(`button[data-line="${action.line}"]`).click();
    }
    while (img.dataset.generation === before) {
      if (performance.now() - start > 10000) throw new Error('no new picture: ' + document.getElementById('status').textContent);
      await new Promise((r) => setTimeout(r, 0));
    }
    return performance.now() - start;
  }, action);
}

async function target(name) {
  const state = await page.evaluate(async () => (await fetch('/api/state')).json());
  const t = state.targets.find((x) => x.name === name);
  if (!t) throw new Error(`"${name}" is not on the screen: ${state.screen.join(' | ')}`);
  return { kind: 'tap', x: t.x + t.width / 2, y: t.y + t.height / 2 };
}
async function settle() { await page.waitForTimeout(400); }

// The first opening and setup, by the driver's own lines, then the entry closed
// again: the next opening meets the password gate.
async function command(line) {
  const answer = await page.evaluate(async (line) => (await fetch('/api/command', { method: 'POST',
    headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ line }) })).json(), line);
  if (!answer.ok) throw new Error(line + ': ' + answer.error);
}
for (const line of ['open', 'wait 2', 'tap Setup', 'wait 0.5', 'fill 1 blue', 'fill 2 1234', 'fill 3 1234', 'tap Save',
  'wait 0.1', 'press Dismiss', 'background', 'app Settings']) {
  await command(line);
}
await settle();

const taps = [];
const switches = [];
for (let i = 0; i < samples; ++i) {
  // A tap on the Settings column's entry (the password gate comes up), then on
  // the gate's "Forgot Pass" (the safety-word prompt): two taps. The home
  // button, untimed, closes the entry again.
  taps.push(await timed(await target('Corvane Lite')));
  await settle();
  taps.push(await timed(await target('Forgot Pass')));
  await settle();
  for (const line of ['background', 'app Settings']) await command(line);
  switches.push(await timed({ kind: 'button', line: 'app Photos' }));
  await settle();
  switches.push(await timed({ kind: 'button', line: 'app Settings' }));
  await settle();
}
console.log(JSON.stringify({ taps, switches }));
await browser.close();
child.kill('SIGINT');
await new Promise((r) => child.on('exit', r));
rmSync(folder, { recursive: true, force: true });
