// The simulated tablet's page. It holds no product logic: every click, drag,
// key and button becomes the driver command line a script would hold, posted to
// the device, and the page shows whatever the device then draws and prints.
// What a drag or a tap means (a row moved, a named button) the device decides.
'use strict';

const screenImage = document.getElementById('screen');
const statusLine = document.getElementById('status');
let state = null;
let shownGeneration = -1;
let shownDevice = null;
let refreshing = false;
let refreshAgain = false;
let shotUrl = null;
let queue = Promise.resolve();
let pending = 0;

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

// Commands go one after the other, in the order the person made them. The
// screen's picture says how many are still on their way (data-pending), so that
// whoever watches the page knows when what it shows answers the last one.
function markPending(change) {
  pending += change;
  screenImage.dataset.pending = String(pending);
}

function send(line) {
  markPending(1);
  queue = queue.then(() => run(line)).finally(() => markPending(-1));
  return queue;
}

async function run(line) {
  let result = { status: 0, answer: {} };
  try {
    result = await postJson('/api/command', { line });
    const { answer } = result;
    const shown = answer.ran && answer.ran !== line ? answer.ran : line;
    if (answer.ok) showStatus(shown + (answer.output ? '  →  ' + answer.output.trim() : ''), false);
    else showStatus(answer.error ? failureText(line, answer.error) : line + ': the device refused it', true);
  } catch (e) {
    showStatus(line + ': the device does not answer', true);
  }
  // The new picture first, in one round trip; the panels follow.
  const generation = result.answer && result.answer.generation;
  if (typeof generation === 'number' && generation !== shownGeneration && !refreshing) {
    await showPicture(generation).catch(() => {});
  }
  await refresh();
  return result;
}

function setText(id, lines) {
  document.getElementById(id).textContent = Array.isArray(lines) ? lines.join('\n') : lines;
}

async function showPicture(generation) {
  const picture = await fetch('/api/shot.png?g=' + generation);
  if (!picture.ok) throw new Error(picture.statusText);
  const url = URL.createObjectURL(await picture.blob());
  // Decoded aside first, so the picture on the page is swapped whole, never blank.
  const next = new Image();
  next.src = url;
  await next.decode().catch(() => {});
  screenImage.src = url;
  if (shotUrl) URL.revokeObjectURL(shotUrl);
  shotUrl = url;
  shownGeneration = generation;
  screenImage.dataset.generation = String(generation);
}

async function refresh() {
  if (refreshing) { refreshAgain = true; return; }
  refreshing = true;
  try {
    do {
      refreshAgain = false;
      const query = new URLSearchParams();
      if (document.getElementById('show-secrets').checked) query.set('secrets', '1');
      const framesShown = document.getElementById('frames-panel').open;
      if (framesShown) query.set('frames', '1');
      const asked = query.toString();
      const response = await fetch('/api/state' + (asked ? '?' + asked : ''));
      if (!response.ok) throw new Error(response.statusText);
      state = await response.json();
      // A device that started over (a reset) is a new one: its first picture is shown.
      if (state.device !== shownDevice || state.generation !== shownGeneration) await showPicture(state.generation);
      shownDevice = state.device;
      setText('screen-text', state.screen);
      setText('enforcer', state.enforcer);
      if (framesShown) setText('frames', state.frames || []);
      setText('events', state.events.map((name) => 'notify: ' + name));
      setText('preferences', state.preferences);
      screenImage.dataset.device = state.device;
      document.getElementById('record').checked = state.recording;
      document.getElementById('recorded').textContent = state.recording ? state.recordedLines + ' lines' : '';
      const warnings = document.getElementById('record-warnings');
      warnings.replaceChildren(...(state.recordingWarnings || []).map((text) => {
        const item = document.createElement('li');
        item.textContent = text;
        return item;
      }));
      const guarded = state.app === 'Photos' || state.app === 'Camera';
      document.getElementById('guarded').hidden = !guarded;
      for (const button of document.querySelectorAll('[data-app]')) button.hidden = button.dataset.app !== state.app;
      const picker = state.screen.some((line) => /^(presented|popover): image picker/.test(line));
      document.getElementById('close-picker').hidden = !picker;
    } while (refreshAgain);
  } catch (e) {
    showStatus('The device does not answer; waiting for it…', true);
  } finally {
    refreshing = false;
  }
}

// ---- Touches: a click taps the point under it; a drag is resolved by the device.
function screenPoint(event) {
  const box = screenImage.getBoundingClientRect();
  const border = screenImage.clientLeft;
  const natural = screenImage.naturalWidth || (state ? state.width : screenImage.clientWidth);
  const scale = natural / screenImage.clientWidth || 1;
  return {
    x: Math.round((event.clientX - box.left - border) * scale),
    y: Math.round((event.clientY - box.top - screenImage.clientTop) * scale),
  };
}

let pressedAt = null;
screenImage.addEventListener('pointerdown', (event) => {
  pressedAt = screenPoint(event);
  screenImage.setPointerCapture(event.pointerId);
  screenImage.focus();
  event.preventDefault();
});
screenImage.addEventListener('pointerup', (event) => {
  if (!pressedAt) return;
  const from = pressedAt;
  const to = screenPoint(event);
  pressedAt = null;
  if (Math.abs(from.y - to.y) > 8 || Math.abs(from.x - to.x) > 8) {
    send(`drag ${from.x} ${from.y} ${to.x} ${to.y}`);
    return;
  }
  send('tap ' + from.x + ' ' + from.y);
});

// ---- Keys: they reach the device whatever has the focus, except the page's own inputs.
function ownInput(target) {
  if (!target || !target.tagName) return false;
  if (target.tagName === 'TEXTAREA' || target.tagName === 'SELECT' || target.isContentEditable) return true;
  return target.tagName === 'INPUT' && !['checkbox', 'radio', 'button', 'file'].includes(target.type);
}

document.addEventListener('keydown', (event) => {
  if (ownInput(event.target)) return;
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.key === 'Enter') {
    event.preventDefault();
    send('return');
  } else if (event.key === 'Backspace') {
    event.preventDefault();
    send('backspace');
  } else if ([...event.key].length === 1) {
    event.preventDefault();
    send('type ' + quote(event.key));
  }
});

document.addEventListener('paste', (event) => {
  if (ownInput(event.target)) return;
  const text = (event.clipboardData && event.clipboardData.getData('text')) || '';
  event.preventDefault();
  // One line at a time: the field takes no line breaks.
  const line = text.replace(/[\r\n]+/g, ' ').slice(0, 1000);
  if (line) send('type ' + quote(line));
});

// ---- Buttons: they give the keys back to the device after a click.
for (const button of document.querySelectorAll('button[data-line]')) {
  button.addEventListener('click', () => {
    send(button.dataset.line);
    button.blur();
  });
}
document.getElementById('rotate').addEventListener('click', (event) => {
  send('rotate ' + (state && state.landscape ? 'portrait' : 'landscape'));
  event.currentTarget.blur();
});
document.getElementById('show-secrets').addEventListener('change', () => refresh());
document.getElementById('frames-panel').addEventListener('toggle', () => refresh());
document.getElementById('record').addEventListener('change', async (event) => {
  await postJson('/api/record', { on: event.target.checked });
  event.target.blur();
  refresh();
});

// ---- Play script: the file's lines run one by one, as the device's own script
// runner would; lines that only look (screen, enforcer) are passed over.
document.getElementById('play-script').addEventListener('change', async (event) => {
  const input = event.target;
  const file = input.files && input.files[0];
  input.blur();
  if (!file) return;
  const lines = (await file.text()).split(/\r?\n/);
  input.value = '';
  let played = 0;
  let skipped = 0;
  for (let i = 0; i < lines.length; ++i) {
    const line = lines[i].replace(/^\uFEFF/, '');
    if (!line.trim() || line.trim().startsWith('#')) continue;
    const { status, answer } = await send(line);
    if (status === 403) { ++skipped; continue; }
    if (!answer.ok) {
      showStatus(`${file.name}:${i + 1}: ${answer.error || 'the device refused it'}`, true);
      return;
    }
    ++played;
  }
  showStatus(`${file.name}: ${played} lines played` + (skipped ? `, ${skipped} that only look passed over` : ''), false);
});

document.getElementById('reset').addEventListener('click', async (event) => {
  event.currentTarget.blur();
  if (!window.confirm('Start over from an empty device? Everything in the device folder is deleted.')) return;
  const { answer } = await postJson('/api/reset', { confirm: true });
  if (!answer.ok) { showStatus('reset: ' + answer.error, true); return; }
  showStatus('The device starts over…', false);
  const resetFrom = shownDevice;
  setTimeout(() => waitForDevice(resetFrom), 200);
});

// Until the new device answers and its picture is shown.
async function waitForDevice(resetFrom) {
  try {
    const response = await fetch('/api/state');
    if (response.ok && (await response.json()).device !== resetFrom) {
      await refresh();
      while (refreshing) await new Promise((r) => setTimeout(r, 20));
      if (shownDevice !== resetFrom) {
        showStatus('The device started over from an empty folder.', false);
        return;
      }
    }
  } catch (e) { /* not back yet */ }
  setTimeout(() => waitForDevice(resetFrom), 200);
}

// ---- Updates pushed by the device when its screen changes by itself.
const updates = new EventSource('/api/updates');
updates.onmessage = () => refresh();
updates.onopen = () => refresh();
refresh();
