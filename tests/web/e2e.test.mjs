// The simulated tablet's web page in Debian's headless Chromium: first-run setup
// by clicking and typing, Photos locked in the grid, the library picker in
// Photos meeting the "Photos" prompt and staying after the password, all of it
// recorded; the saved script played back with the driver ends on the same
// screen; and a page of another origin cannot drive the device.
//
// CORVANE_DEVICE names the device program (default: build/sim/corvane-device),
// CORVANE_WEB_OUTPUT the folder for the pictures and the script (default:
// build/web-test).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumFlags, deviceProgram, deviceState, output, repo, startDevice, stopDevice } from './device.mjs';


// Waits until the page's screen text holds the line (the device's `screen`).
async function waitForLine(page, line, present = true) {
  await page.waitForFunction(
    ([wanted, shouldBe]) => {
      const lines = document.getElementById('screen-text').textContent.split('\n');
      return lines.includes(wanted) === shouldBe;
    },
    [line, present],
    { timeout: 20000 },
  );
}

// Clicks the middle of what the screen shows with that text, where the picture has it.
async function clickOn(page, name) {
  const state = await deviceState(page);
  const target = state.targets.find((t) => t.name === name);
  assert.ok(target, `"${name}" is on the screen: ${state.screen.join(' | ')}`);
  const box = await page.locator('#screen').evaluate((img) => {
    const r = img.getBoundingClientRect();
    return { x: r.left + img.clientLeft, y: r.top + img.clientTop, scale: img.clientWidth / img.naturalWidth };
  });
  await page.mouse.click(box.x + (target.x + target.width / 2) * box.scale, box.y + (target.y + target.height / 2) * box.scale);
}

// Clicks a text row's field and types into it key by key.
async function fillRow(page, label, text) {
  await clickOn(page, label);
  await page.keyboard.type(text, { delay: 20 });
  await page.keyboard.press('Enter');
}

test('a person sets up, locks Photos and meets the prompt in the page; the recording plays back', async () => {
  mkdirSync(output, { recursive: true });
  rmSync(join(output, 'failure.png'), { force: true });
  const folder = mkdtempSync(join(tmpdir(), 'corvane-web-'));
  const profile = mkdtempSync(join(tmpdir(), 'corvane-chromium-'));
  const replayFolder = mkdtempSync(join(tmpdir(), 'corvane-replay-'));
  const device = startDevice(folder);
  let context;
  let other;
  let page;
  try {
    const base = await device.address;
    context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: chromiumFlags,
      acceptDownloads: true,
      viewport: { width: 1700, height: 1150 },
    });
    page = context.pages()[0] || (await context.newPage());
    await page.goto(base + '/');
    await waitForLine(page, 'app: Settings');
    // The first picture of the screen is in place before anything beside it is clicked.
    await page.waitForFunction(() => document.getElementById('screen').naturalWidth > 0);
    await page.locator('#record').check();

    // First opening: the entry in the Settings column, the provider's overlay, then setup.
    await clickOn(page, 'Corvane Lite');
    await waitForLine(page, 'row: Setup');
    // The loading overlay comes half a second after the page and goes with the provider's completion.
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('hud:'), null, { timeout: 20000 });
    await page.waitForFunction(() => !document.getElementById('screen-text').textContent.includes('hud:'), null, { timeout: 20000 });
    await clickOn(page, 'Setup');
    await waitForLine(page, 'page: Setup Corvane');
    await fillRow(page, 'Safety Word', 'blue');
    await fillRow(page, 'Password', '1234');
    await fillRow(page, 'Confirm Password', '1234');
    await clickOn(page, 'Save');
    await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('buttons: 0 Dismiss'), null, { timeout: 20000 });
    await clickOn(page, 'Dismiss');
    await waitForLine(page, 'row: All Applications');

    // The grid: Photos locked from its tile.
    await clickOn(page, 'All Applications');
    await waitForLine(page, 'tile: Photos');
    await clickOn(page, 'Photos');
    await waitForLine(page, 'sheet: Would you like to lock Photos?');
    await clickOn(page, 'Lock');
    await waitForLine(page, 'tile: Photos [locked]');
    // Once the tile's flash is over, the grid is kept for people to look at.
    await page.waitForTimeout(1200);
    await page.locator('#screen').screenshot({ path: join(output, 'grid.png') });
    assert.match((await deviceState(page)).enforcer.join('\n'), /com\.apple\.mobileslideshow/);

    // Photos: the library picker comes up with the "Photos" prompt on top.
    await page.getByRole('button', { name: 'Photos', exact: true }).click();
    await waitForLine(page, 'app: Photos');
    await page.getByRole('button', { name: 'Picker: library' }).click();
    await waitForLine(page, 'presented: image picker (library)');
    await page.waitForFunction(() => /^alert: .*Photos/m.test(document.getElementById('screen-text').textContent), null, { timeout: 20000 });
    await page.locator('#screen').focus();
    await page.keyboard.type('1234', { delay: 20 });
    await page.waitForFunction(() => !/^alert:/m.test(document.getElementById('screen-text').textContent), null, { timeout: 20000 });
    await waitForLine(page, 'presented: image picker (library)');
    await page.screenshot({ path: join(output, 'page.png') });

    // Save the script as a person does, and note the screen it ends on.
    const download = page.waitForEvent('download');
    await page.locator('#save-script').click();
    const script = join(output, 'recorded.txt');
    await (await download).saveAs(script);
    const liveScreen = (await deviceState(page)).screen;
    assert.ok(liveScreen.includes('presented: image picker (library)'));

    // A page of another origin tries to drive the device: the browser's request is refused.
    other = createServer((req, res) => {
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!doctype html><title>elsewhere</title>');
    });
    await new Promise((r) => other.listen(0, '127.0.0.1', r));
    const elsewhere = await context.newPage();
    await elsewhere.goto(`http://127.0.0.1:${other.address().port}/`);
    const attempts = await elsewhere.evaluate(async (target) => {
      const results = [];
      try {
        const r = await fetch(target + '/api/command', {
          method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ line: 'app Camera' }),
        });
        results.push('json ' + r.status);
      } catch (e) { results.push('json refused'); }
      try {
        await fetch(target + '/api/command', { method: 'POST', mode: 'no-cors', body: JSON.stringify({ line: 'app Camera' }) });
        results.push('simple sent');
      } catch (e) { results.push('simple refused'); }
      return results;
    }, base);
    assert.equal(attempts[0], 'json refused', 'the preflight of another origin is refused');
    const refused = await fetch(base + '/api/command', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Origin: `http://127.0.0.1:${other.address().port}` },
      body: JSON.stringify({ line: 'app Camera' }),
    });
    assert.equal(refused.status, 403);
    assert.deepEqual((await deviceState(page)).screen, liveScreen, 'nothing changed on the device');

    // Played back by the driver from an empty device, the script ends on the same screen.
    const recorded = readFileSync(script, 'utf8');
    // Taps on things with names are recorded by name; keys typed in a row are one line.
    assert.match(recorded, /^open$/m);
    assert.match(recorded, /^tap "All Applications"$/m);
    assert.match(recorded, /^press Lock$/m);
    assert.match(recorded, /^type 1234$/m);
    assert.match(recorded, /^# Note: the recording holds the text typed/m);
    writeFileSync(join(output, 'replay.txt'), recorded + 'screen\n');
    const replay = spawnSync(deviceProgram, ['--device', replayFolder, '--script', join(output, 'replay.txt')], { encoding: 'utf8' });
    assert.equal(replay.status, 0, replay.stderr);
    const replayed = replay.stdout.split('\n').filter((line) => line !== '');
    assert.deepEqual(replayed.slice(-liveScreen.length), liveScreen);
  } catch (error) {
    // What the page showed when it went wrong, for people to look at.
    if (page) await page.screenshot({ path: join(output, 'failure.png') }).catch(() => {});
    throw error;
  } finally {
    if (context) await context.close();
    if (other) other.close();
    await stopDevice(device.child);
    for (const f of [folder, profile, replayFolder]) rmSync(f, { recursive: true, force: true });
  }
});
