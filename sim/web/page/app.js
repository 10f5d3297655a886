// The simulated tablet's page. It holds no product logic: every click, drag,
// key and button becomes the driver command line a script would hold, posted to
// the device, and the page shows whatever the device then draws and prints.
'use strict';

const screenImage = document.getElementById('screen');
const statusLine = document.getElementById('status');
let state = null;
let shownGeneration = -1;
let refreshing = false;
let refreshAgain = false;
let shotUrl = null;
let queue = Promise.resolve();

function quote(text) {
  return '"' + text.replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';
}

function showStatus(text, isError) {
  statusLine.textContent = text;
  statusLine.className = isError ? 'error' : '';
}

async function postJson(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  let answer = {};
  try { answer = await response.json(); } catch (e) { answer = { error: response.statusText }; }
  return { status: response.status, answer };
}

// The driver names the command in most of its failures ("return: no row is
// being edited"); the line goes in front only where it does not.
function failureText(line, error) {
  const word = line.trim().split(/\s+/)[0];
  return error.startsWith(word + ': ') ? error : line + ': ' + error;
}

// Commands go one after the other, in the order the person made them.
function send(line) {
  queue = queue.then(async () => {
    try {
      const { answer } = await postJson('/api/command', { line });
      if (answer.ok) showStatus(line + (answer.output ? '  →  ' + answer.output.trim() : ''), false);
      else showStatus(failureText(line, answer.error), true);
    } catch (e) {
      showStatus(line + ': the device does not answer', true);
    }
    await refresh();
  });
  return queue;
}

function setText(id, lines) {
  document.getElementById(id).textContent = Array.isArray(lines) ? lines.join('\n') : lines;
}

async function refresh() {
  if (refreshing) { refreshAgain = true; return; }
  refreshing = true;
  try {
    do {
      refreshAgain = false;
      const secrets = document.getElementById('show-secrets').checked ? '?secrets=1' : '';
      const response = await fetch('/api/state' + secrets);
      if (!response.ok) throw new Error(response.statusText);
      state = await response.json();
      setText('screen-text', state.screen);
      setText('enforcer', state.enforcer);
      setText('events', state.events.map((name) => 'notify: ' + name));
      setText('preferences', state.preferences);
      document.getElementById('record').checked = state.recording;
      document.getElementById('recorded').textContent = state.recording ? state.recordedLines + ' lines' : '';
      const guarded = state.app === 'Photos' || state.app === 'Camera';
      document.getElementById('guarded').hidden = !guarded;
      for (const button of document.querySelectorAll('[data-app]')) button.hidden = button.dataset.app !== state.app;
      if (state.generation !== shownGeneration) {
        const picture = await fetch('/api/shot.png?g=' + state.generation);
        const url = URL.createObjectURL(await picture.blob());
        screenImage.src = url;
        await screenImage.decode().catch(() => {});
        if (shotUrl) URL.revokeObjectURL(shotUrl);
        shotUrl = url;
        shownGeneration = state.generation;
        screenImage.dataset.generation = String(state.generation);
      }
    } while (refreshAgain);
  } catch (e) {
    showStatus('The device does not answer; waiting for it…', true);
  } finally {
    refreshing = false;
  }
}

// ---- Touches: a click taps the point under it, a drag scrolls.
function screenPoint(event) {
  const box = screenImage.getBoundingClientRect();
  const scale = screenImage.naturalWidth / screenImage.clientWidth || 1;
  return {
    x: Math.round((event.clientX - box.left - screenImage.clientLeft) * scale),
    y: Math.round((event.clientY - box.top - screenImage.clientTop) * scale),
  };
}

let pressedAt = null;
screenImage.addEventListener('pointerdown', (event) => {
  pressedAt = screenPoint(event);
  screenImage.focus();
  event.preventDefault();
});
screenImage.addEventListener('pointerup', (event) => {
  if (!pressedAt) return;
  const from = pressedAt;
  const to = screenPoint(event);
  pressedAt = null;
  const dy = from.y - to.y;
  if (Math.abs(dy) > 8 || Math.abs(from.x - to.x) > 8) {
    if (Math.abs(dy) > 0) send('scroll ' + (dy > 0 ? 'down ' : 'up ') + Math.abs(dy));
    return;
  }
  send('tap ' + from.x + ' ' + from.y);
});

// ---- Keys: one by one into the focused field, as on the device.
document.addEventListener('keydown', (event) => {
  const target = event.target;
  if (target && target !== screenImage && ['INPUT', 'TEXTAREA', 'BUTTON', 'A', 'SUMMARY'].includes(target.tagName)) return;
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.key === 'Enter') {
    event.preventDefault();
    send('return');
  } else if (event.key.length === 1 || [...event.key].length === 1) {
    event.preventDefault();
    send('type ' + quote(event.key));
  }
});

// ---- Buttons beside the screen.
for (const button of document.querySelectorAll('button[data-line]')) {
  button.addEventListener('click', () => send(button.dataset.line));
}
document.getElementById('rotate').addEventListener('click', () => {
  send('rotate ' + (state && state.landscape ? 'portrait' : 'landscape'));
});
document.getElementById('show-secrets').addEventListener('change', () => refresh());
document.getElementById('record').addEventListener('change', async (event) => {
  await postJson('/api/record', { on: event.target.checked });
  refresh();
});
document.getElementById('reset').addEventListener('click', async () => {
  if (!window.confirm('Start over from an empty device? Everything in the device folder is deleted.')) return;
  const { answer } = await postJson('/api/reset', { confirm: true });
  if (!answer.ok) { showStatus('reset: ' + answer.error, true); return; }
  showStatus('The device starts over…', false);
  shownGeneration = -1;
  setTimeout(waitForDevice, 500);
});

async function waitForDevice() {
  try {
    const response = await fetch('/api/state');
    if (response.ok) { showStatus('The device started over from an empty folder.', false); refresh(); return; }
  } catch (e) { /* not back yet */ }
  setTimeout(waitForDevice, 500);
}

// ---- Updates pushed by the device when its screen changes by itself.
const updates = new EventSource('/api/updates');
updates.onmessage = () => refresh();
updates.onopen = () => refresh();
refresh();
