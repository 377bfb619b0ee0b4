// The web client: one WebSocket to /ws carrying one JSON object per frame (see the server's
// comms/web_wire.h). Text is rendered with its colours; the status bar, exits and health come
// from the out-of-band data when the server sends it, else from the text itself.

import { AnsiRenderer } from './ansi.js';
import { History } from './history.js';

const maxLines = 3000;

const output = document.getElementById('output');
const exits = document.getElementById('exits');
const form = document.getElementById('input-form');
const input = document.getElementById('input');
const password = document.getElementById('password');
const reconnect = document.getElementById('reconnect');
const locationName = document.getElementById('location');
const connection = document.getElementById('connection');
const health = document.getElementById('health');
const healthBar = document.getElementById('health-bar');
const healthText = document.getElementById('health-text');

const history = new History();
let ansi = new AnsiRenderer();
let socket = null;
let lines = 0;
const pieces = []; // [element, its line count], oldest first
let roomData = false; // Room.Info has come: the text is no longer searched for the room

function field() {
  return password.hidden ? input : password;
}

// Runs `change`, which may add text or resize the output area (the exits' buttons, the
// health bar), and keeps the newest line in sight if it was in sight before.
function keepingBottom(change) {
  const atBottom = output.scrollHeight - output.scrollTop - output.clientHeight < 40;
  change();
  if (atBottom) output.scrollTop = output.scrollHeight;
}

function show(text) {
  const piece = document.createElement('span');
  piece.append(ansi.render(text));
  output.append(piece);
  const n = (text.match(/\n/g) || []).length;
  pieces.push([piece, n]);
  lines += n;
  while (lines > maxLines && pieces.length > 1) {
    const [old, k] = pieces.shift();
    old.remove();
    lines -= k;
  }
  if (!roomData) readRoom(text);
}

// Without Room.Info: the location's name is the first cyan line of a description, the exits
// are the line "You can see exits north, east and down."
function readRoom(text) {
  const plain = text.replace(/\r/g, '');
  const name = /(?:^|\n)\x1b\[36m([^\x1b\n]+)\x1b\[0m\n/.exec(plain);
  if (name && !name[1].startsWith('You can see')) locationName.textContent = name[1];
  const flat = plain.replace(/\x1b\[[0-9;]*m/g, '').replace(/\n/g, ' ');
  if (/You can see no immediate exits/.test(flat)) {
    setExits([]);
    return;
  }
  const seen = /You can see exits ([a-z ,]+?)\./.exec(flat);
  if (seen) setExits(seen[1].split(/,\s*|\s+and\s+/).filter((d) => d !== ''));
}

function setExits(directions) {
  exits.replaceChildren(
    ...directions.map((d) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = d;
      b.addEventListener('click', () => send(d));
      return b;
    }),
  );
}

function onData(pkg, data) {
  if (pkg === 'Room.Info' && data && typeof data === 'object') {
    roomData = true;
    if (typeof data.name === 'string') locationName.textContent = data.name;
    if (data.exits && typeof data.exits === 'object') setExits(Object.keys(data.exits));
  } else if (pkg === 'Char.Vitals' && data && typeof data === 'object') {
    const hp = Number(data.hp);
    const max = Number(data.maxhp);
    if (Number.isFinite(hp) && Number.isFinite(max) && max > 0) {
      health.hidden = false;
      healthBar.max = max;
      healthBar.value = Math.max(0, hp);
      healthText.textContent = `${hp}/${max}`;
    }
  }
}

function setEcho(on) {
  const focused = document.activeElement === field();
  password.hidden = on;
  input.hidden = !on;
  password.value = '';
  if (focused) field().focus();
}

function send(line) {
  if (socket === null || socket.readyState !== WebSocket.OPEN) return;
  socket.send(JSON.stringify({ line }));
}

function sendColumns() {
  if (socket === null || socket.readyState !== WebSocket.OPEN) return;
  const probe = document.createElement('span');
  probe.textContent = 'M'.repeat(10);
  probe.style.visibility = 'hidden';
  output.append(probe);
  const width = probe.getBoundingClientRect().width / 10;
  probe.remove();
  const style = getComputedStyle(output);
  const room = output.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  if (width > 0) socket.send(JSON.stringify({ columns: Math.max(20, Math.floor(room / width) - 1) }));
}

function connect() {
  reconnect.hidden = true;
  connection.textContent = 'Connecting…';
  ansi = new AnsiRenderer();
  roomData = false;
  setEcho(true);
  const scheme = window.location.protocol === 'https:' ? 'wss' : 'ws';
  socket = new WebSocket(`${scheme}://${window.location.host}/ws`);
  socket.addEventListener('open', () => {
    connection.textContent = 'Connected';
    sendColumns();
    field().focus();
  });
  socket.addEventListener('message', (event) => {
    let m;
    try {
      m = JSON.parse(event.data);
    } catch {
      return;
    }
    keepingBottom(() => {
      if (typeof m.text === 'string') show(m.text);
      else if (typeof m.echo === 'boolean') setEcho(m.echo);
      else if (typeof m.gmcp === 'string') onData(m.gmcp, m.data);
    });
  });
  socket.addEventListener('close', () => {
    socket = null;
    connection.textContent = 'Disconnected';
    locationName.textContent = 'Not connected';
    setExits([]);
    setEcho(true);
    reconnect.hidden = false;
    reconnect.focus();
  });
}

form.addEventListener('submit', (event) => {
  event.preventDefault();
  const f = field();
  const line = f.value;
  f.value = '';
  if (f === input) history.add(line);
  send(line);
});

input.addEventListener('keydown', (event) => {
  if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
  event.preventDefault();
  input.value = history.move(event.key === 'ArrowUp' ? -1 : 1, input.value);
});

reconnect.addEventListener('click', connect);

let resizeTimer = 0;
window.addEventListener('resize', () => {
  clearTimeout(resizeTimer);
  resizeTimer = setTimeout(sendColumns, 200);
});

connect();
