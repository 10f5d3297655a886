// Every step of the README's walk-through done in the web page by clicking and
// typing, as a person would: each example script of examples/ is turned into
// clicks on what the screen shows (taps, prompt buttons, the side buttons),
// keys (each typed text with a slip corrected by Backspace), a drag of the
// reorder handle for `move`, and drags to scroll where a row is out of sight.
// Each step's last screen must be the one the example script ends on when the
// driver runs it. Then a row is deleted with its delete control, an image
// picker is closed, and the page resets the device ten times in a row.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumFlags, deviceProgram, deviceState, output, repo, startDevice, stopDevice } from './device.mjs';

// CORVANE_WALK_ORIENTATION=landscape turns the tablet after each reset, with the page's Rotate button.
const landscape = process.env.CORVANE_WALK_ORIENTATION === 'landscape';
const steps = (process.env.CORVANE_WALK_STEPS || '').split(',').filter(Boolean).length ? process.env.CORVANE_WALK_STEPS.split(',') : ['setup-and-gate', 'grid-lock', 'lock-all', 'custom-password', 'hide-and-launch', 'change-password',
  'photos-camera-guard'];
// Lines that only look at the device: the page shows their answers in its panels.
const looking = new Set(['screen', 'enforcer', 'events', 'echo', 'shot', 'store', 'help']);
const appButtons = { Settings: 'Settings', Photos: 'Photos', Camera: 'Camera', Notes: 'Notes', Home: 'Home screen' };

// The words of a script line, as the driver splits them.
function words(line) {
  const out = [];
  const re = /"((?:[^"\\]|\\.)*)"|(\S+)/g;
  let m;
  while ((m = re.exec(line)) !== null) out.push(m[1] !== undefined ? m[1].replace(/\\(["\\])/g, '$1') : m[2]);
  return out;
}

function scriptLines(file) {
  return readFileSync(file, 'utf8').split('\n')
    .map((line) => line.replace(/(^|\s)#.*$/, '').trim())
    .filter((line) => line !== '');
}

async function settle(page) {
  // Every command the page was given has been answered, and the page has shown
  // the device's latest generation. Without the first, a state read before the
  // last click's command reached the device looks settled, and the next click
  // is aimed by a screen that is about to change. The loop is here, not in
  // waitForFunction: that takes the promise an async predicate returns as a
  // true value, and would not wait at all.
  const deadline = Date.now() + 20000;
  for (;;) {
    const settled = await page.evaluate(async () => {
      const img = document.getElementById('screen');
      if ((img.dataset.pending || '0') !== '0') return false;
      const state = await (await fetch('/api/state')).json();
      return (img.dataset.pending || '0') === '0' && img.dataset.generation === String(state.generation);
    });
    if (settled) return;
    assert.ok(Date.now() < deadline, 'the page shows the device\'s latest screen within 20 s');
    await page.waitForTimeout(50);
  }
}

async function screenBox(page) {
  await page.waitForFunction(() => document.getElementById('screen').naturalWidth > 0);
  return page.locator('#screen').evaluate((img) => {
    const r = img.getBoundingClientRect();
    return { x: r.left + img.clientLeft, y: r.top + img.clientTop, scale: img.clientWidth / img.naturalWidth };
  });
}

async function clickAt(page, x, y) {
  const box = await screenBox(page);
  await page.mouse.click(box.x + x * box.scale, box.y + y * box.scale);
}

async function dragOnScreen(page, from, to) {
  const box = await screenBox(page);
  await page.mouse.move(box.x + from.x * box.scale, box.y + from.y * box.scale);
  await page.mouse.down();
  await page.mouse.move(box.x + to.x * box.scale, box.y + to.y * box.scale, { steps: 5 });
  await page.mouse.up();
}

// Clicks the middle of what the screen shows with that name; a page that
// scrolls is dragged until it is in sight.
async function clickOn(page, name) {
  for (let attempt = 0; attempt < 8; ++attempt) {
    await settle(page);
    const state = await deviceState(page);
    const target = state.targets.find((t) => t.name === name) ||
      state.rows.find((r) => r.name === name && r.y >= 64 && r.y + r.height / 2 < state.height);
    if (target) {
      await clickAt(page, target.x + target.width / 2, target.y + target.height / 2);
      await settle(page);
      return;
    }
    if (!state.screen.some((line) => line.startsWith('scroll: '))) break;
    // Drag the page up by half a screen to see further down.
    const middle = { x: state.width - 200, y: state.height * 0.75 };
    await dragOnScreen(page, middle, { x: middle.x, y: middle.y - state.height * 0.4 });
  }
  const state = await deviceState(page);
  assert.fail(`"${name}" is on the screen: ${state.screen.join(' | ')}`);
}

// Types the text key by key with a slip before its last key, taken back with Backspace.
async function typeWithSlip(page, text) {
  const keys = [...text];
  if (keys.length >= 2) {
    await page.keyboard.type(keys.slice(0, -1).join(''), { delay: 15 });
    await page.keyboard.type('9', { delay: 15 });
    await page.keyboard.press('Backspace');
    await page.keyboard.type(keys[keys.length - 1], { delay: 15 });
  } else {
    await page.keyboard.type(text, { delay: 15 });
  }
  await settle(page);
}

// Drags the row by its reorder handle to the place (section and row from 0).
async function dragRow(page, name, section, row) {
  await settle(page);
  const state = await deviceState(page);
  const from = state.rows.find((r) => r.name === name);
  assert.ok(from, `row "${name}": ${state.screen.join(' | ')}`);
  // The handle is at the row's right edge, where the pane shows it.
  const right = Math.min(from.x + from.width, state.width);
  const start = { x: right - 20, y: from.y + from.height / 2 };
  const rows = state.rows.filter((r) => r.section === section && r.name !== undefined && r.name !== name);
  const header = state.rows.find((r) => r.section === section && r.header !== undefined);
  let end;
  if (rows.length > row) end = { x: start.x, y: rows[row].y + 4 };
  else if (rows.length > 0) end = { x: start.x, y: rows[rows.length - 1].y + rows[rows.length - 1].height - 4 };
  else end = { x: start.x, y: header.y + header.height / 2 };
  await dragOnScreen(page, start, end);
  await settle(page);
}

async function doLine(page, line) {
  await doLineOnly(page, line);
  const status = await page.evaluate(() => {
    const line = document.getElementById('status');
    return line.className === 'error' ? line.textContent : '';
  });
  assert.equal(status, '', `"${line}" went wrong in the page`);
}

async function doLineOnly(page, line) {
  const [command, ...args] = words(line);
  if (looking.has(command)) return;
  switch (command) {
    case 'open': return clickOn(page, 'Corvane Lite');
    case 'tap': return clickOn(page, args[0]);
    case 'press': return clickOn(page, args[0]);
    case 'back': return clickOn(page, 'Back');
    case 'type': return typeWithSlip(page, args[0]);
    case 'return': await page.keyboard.press('Enter'); return settle(page);
    case 'wait': return page.waitForTimeout(Number(args[0]) * 1000 + 150);
    case 'background': await page.getByRole('button', { name: 'Home', exact: true }).click(); return settle(page);
    case 'app': await page.getByRole('button', { name: appButtons[args[0]], exact: true }).click(); return settle(page);
    case 'pick': await page.getByRole('button', { name: 'Picker: ' + args[0] }).click(); return settle(page);
    case 'move': return dragRow(page, args[0], Number(args[2]), Number(args[3]));
    case 'fill': {
      const state = await deviceState(page);
      const textRows = state.screen.filter((l) => /^row: .* = "/.test(l)).map((l) => l.slice(5, l.indexOf(' = "')));
      await clickOn(page, textRows[Number(args[0]) - 1]);
      await typeWithSlip(page, args[1]);
      await page.keyboard.press('Enter');
      return settle(page);
    }
    default: assert.fail('no click for "' + line + '"');
  }
}

// The screen the driver ends on for the script, after a second to settle.
function scriptScreen(lines, folder) {
  const file = join(folder, 'step.txt');
  writeFileSync(file, (landscape ? 'rotate landscape\n' : '') + lines.filter((l) => !looking.has(words(l)[0])).join('\n') + '\nwait 1\necho ---\nscreen\n');
  const run = spawnSync(deviceProgram, ['--device', join(folder, 'device'), '--script', file], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const out = run.stdout.split('\n');
  return out.slice(out.lastIndexOf('---') + 1).filter((l) => l !== '');
}

async function withPage(run) {
  mkdirSync(output, { recursive: true });
  const folder = mkdtempSync(join(tmpdir(), 'corvane-walk-'));
  const profile = mkdtempSync(join(tmpdir(), 'corvane-chromium-'));
  const device = startDevice(join(folder, 'page-device'));
  let context;
  let page;
  try {
    const base = await device.address;
    context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium', headless: true, args: chromiumFlags, viewport: { width: 1280, height: 800 },
    });
    page = context.pages()[0] || (await context.newPage());
    page.on('dialog', (dialog) => dialog.accept());
    await page.goto(base + '/');
    await page.waitForFunction(() => document.getElementById('screen').naturalWidth > 0);
    await run(page, folder);
  } catch (error) {
    if (page) await page.screenshot({ path: join(output, 'walkthrough-failure.png') }).catch(() => {});
    throw error;
  } finally {
    if (context) await context.close();
    await stopDevice(device.child);
    rmSync(folder, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

async function resetFromPage(page) {
  const before = (await deviceState(page)).device;
  await page.getByRole('button', { name: 'Reset device' }).click();
  await page.waitForFunction((old) => {
    const img = document.getElementById('screen');
    return img.dataset.device && img.dataset.device !== old && img.naturalWidth > 0;
  }, before, { timeout: 20000 });
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('started over'), null, { timeout: 20000 });
}

test('every walk-through step by clicks and keys ends on the example script\'s screen', async () => {
  await withPage(async (page, folder) => {
    for (const step of steps) {
      const lines = scriptLines(join(repo, 'examples', step + '.txt'));
      const expected = scriptScreen(lines, mkdtempSync(join(folder, step + '-')));
      await resetFromPage(page);
      if (landscape) {
        await page.getByRole('button', { name: 'Rotate' }).click();
        await settle(page);
      }
      for (const line of lines) await doLine(page, line);
      await page.waitForTimeout(1000);
      await settle(page);
      const shownScreen = (await deviceState(page)).screen;
      if (JSON.stringify(shownScreen) !== JSON.stringify(expected)) await page.screenshot({ path: join(output, 'walkthrough-' + step + (landscape ? '-landscape' : '') + '-differs.png') });
      // Turned, some rows are below the fold: a person drags the page by hand
      // where the driver scrolls a row just into sight, so only where the
      // page was left scrolled may differ.
      const comparable = (screen) => (landscape ? screen.filter((l) => !l.startsWith('scroll: ')) : screen);
      assert.deepEqual(comparable(shownScreen), comparable(expected), step + ': ' + JSON.stringify(shownScreen));
      await page.screenshot({ path: join(output, 'walkthrough-' + step + (landscape ? '-landscape' : '') + '.png') });
    }
  });
});

test('the delete control deletes a row, a picker closes and is never stacked, the page resets ten times, plays a script and takes a paste', async () => {
  await withPage(async (page, folder) => {
    const grid = scriptLines(join(repo, 'examples', 'grid-lock.txt')).filter((l) => !l.startsWith('app ') && !l.startsWith('shot'));
    for (const line of grid) await doLine(page, line);
    await doLine(page, 'back');
    await doLine(page, 'tap "All Locked Applications"');
    // The red control at the row's left shows its confirmation button; that button deletes.
    let state = await deviceState(page);
    const row = state.rows.find((r) => r.name === 'Photos');
    assert.ok(row && row.editing, state.screen.join(' | '));
    await clickAt(page, row.x + 20, row.y + row.height / 2);
    await settle(page);
    state = await deviceState(page);
    const shown = state.rows.find((r) => r.name === 'Photos');
    await clickAt(page, Math.min(shown.x + shown.width, state.width) - 40, shown.y + shown.height / 2);
    await settle(page);
    const expected = scriptScreen([...grid, 'back', 'tap "All Locked Applications"', 'delete "Photos"'],
      mkdtempSync(join(folder, 'delete-')));
    assert.deepEqual((await deviceState(page)).screen, expected);

    // Pickers in Photos: a second one is refused, Close picker shuts the first.
    await doLine(page, 'app Photos');
    await doLine(page, 'pick saved');
    await page.getByRole('button', { name: 'Picker: library' }).click();
    await page.waitForFunction(() => /already shown/.test(document.getElementById('status').textContent));
    state = await deviceState(page);
    assert.equal(state.screen.filter((l) => l.startsWith('presented: image picker')).length, 1);
    await page.getByRole('button', { name: 'Close picker' }).click();
    await settle(page);
    assert.ok(!(await deviceState(page)).screen.some((l) => l.startsWith('presented: image picker')));

    for (let i = 0; i < 10; ++i) {
      await resetFromPage(page);
      assert.deepEqual((await deviceState(page)).screen, ['app: Settings', 'page: Settings', 'row: Corvane Lite'], 'reset ' + (i + 1));
    }

    // The frames panel, once opened, tells where each thing is drawn.
    await page.locator('#frames-panel summary').click();
    await page.waitForFunction(() => /"Corvane Lite".* \d+ \d+ \d+ \d+/.test(document.getElementById('frames').textContent));

    // Play script runs an example in the page; lines that only look are passed over.
    const example = join(repo, 'examples', 'setup-and-gate.txt');
    await page.locator('#play-script').setInputFiles(example);
    await page.waitForFunction(() => /lines played/.test(document.getElementById('status').textContent), null,
      { timeout: 30000 });
    await page.waitForTimeout(1000);
    await settle(page);
    assert.deepEqual((await deviceState(page)).screen, scriptScreen(scriptLines(example), mkdtempSync(join(folder, 'play-'))));

    // Pasting at the gate types the pasted text.
    await doLine(page, 'background');
    await doLine(page, 'open');
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('alert: Enter Your Password'));
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', '1234');
      document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    await settle(page);
    await doLine(page, 'press Enter');
    const after = (await deviceState(page)).screen;
    assert.ok(!after.some((l) => l.startsWith('alert:')) && after.includes('row: All Applications'), after.join(' | '));
  });
});
