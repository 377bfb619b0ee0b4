// ANSI text to styled spans. The colour state carries over from one piece of text to the
// next, as it does on a terminal. Sequences other than SGR are dropped.

const CSI = /\x1b\[([0-9;]*)([A-Za-z])|\x1b[^[]?/g;

export class AnsiRenderer {
  constructor() {
    this.reset();
  }

  reset() {
    this.fg = null; // 0..7, or a CSS colour for 256 and true colour
    this.bg = null;
    this.bold = false;
    this.italic = false;
    this.underline = false;
  }

  // A fragment holding `text` (CR LF as line ends) as spans.
  render(text) {
    const fragment = document.createDocumentFragment();
    let at = 0;
    CSI.lastIndex = 0;
    for (let m; (m = CSI.exec(text)) !== null; ) {
      this.append(fragment, text.slice(at, m.index));
      at = CSI.lastIndex;
      if (m[2] === 'm') this.apply(m[1]);
    }
    this.append(fragment, text.slice(at));
    return fragment;
  }

  append(fragment, piece) {
    piece = piece.replace(/\r/g, '');
    if (piece === '') return;
    const plain = this.fg === null && this.bg === null && !this.bold && !this.italic && !this.underline;
    if (plain) {
      fragment.append(piece);
      return;
    }
    const span = document.createElement('span');
    span.textContent = piece;
    if (typeof this.fg === 'number') span.classList.add('f' + this.fg);
    else if (this.fg) span.style.color = this.fg;
    if (typeof this.bg === 'number') span.classList.add('g' + this.bg);
    else if (this.bg) span.style.backgroundColor = this.bg;
    if (this.bold) span.classList.add('b');
    if (this.italic) span.classList.add('i');
    if (this.underline) span.classList.add('u');
    fragment.append(span);
  }

  apply(params) {
    const codes = params === '' ? [0] : params.split(';').map(Number);
    for (let i = 0; i < codes.length; i++) {
      const c = codes[i];
      if (c === 0) this.reset();
      else if (c === 1) this.bold = true;
      else if (c === 3) this.italic = true;
      else if (c === 4) this.underline = true;
      else if (c === 22) this.bold = false;
      else if (c === 23) this.italic = false;
      else if (c === 24) this.underline = false;
      else if (c >= 30 && c <= 37) this.fg = c - 30;
      else if (c >= 90 && c <= 97) { this.fg = c - 90; this.bold = true; }
      else if (c === 39) this.fg = null;
      else if (c >= 40 && c <= 47) this.bg = c - 40;
      else if (c >= 100 && c <= 107) this.bg = c - 100;
      else if (c === 49) this.bg = null;
      else if (c === 38 || c === 48) {
        const [colour, used] = extended(codes, i + 1);
        if (c === 38) this.fg = colour; else this.bg = colour;
        i += used;
      }
    }
  }
}

// 38;5;n and 38;2;r;g;b: the colour and how many codes it took.
function extended(codes, i) {
  if (codes[i] === 5 && i + 1 < codes.length) {
    const n = codes[i + 1] | 0;
    if (n < 8) return [n, 2];
    if (n < 16) return [n - 8, 2];
    if (n < 232) {
      const v = (k) => (k === 0 ? 0 : 55 + k * 40);
      const k = n - 16;
      return [`rgb(${v(Math.floor(k / 36))},${v(Math.floor(k / 6) % 6)},${v(k % 6)})`, 2];
    }
    const g = 8 + (n - 232) * 10;
    return [`rgb(${g},${g},${g})`, 2];
  }
  if (codes[i] === 2 && i + 3 < codes.length) {
    const [r, g, b] = codes.slice(i + 1, i + 4).map((x) => Math.min(255, x | 0));
    return [`rgb(${r},${g},${b})`, 4];
  }
  return [null, 0];
}
