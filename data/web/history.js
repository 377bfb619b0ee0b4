// The input line's history: Up and Down walk it, as a terminal's does.

export class History {
  constructor(limit = 200) {
    this.limit = limit;
    this.lines = [];
    this.at = 0; // lines.length: the line being typed
    this.draft = '';
  }

  add(line) {
    if (line !== '' && this.lines[this.lines.length - 1] !== line) {
      this.lines.push(line);
      if (this.lines.length > this.limit) this.lines.shift();
    }
    this.at = this.lines.length;
    this.draft = '';
  }

  // The line before (`step` -1) or after (+1) the one shown, given what is typed now.
  move(step, current) {
    if (this.at === this.lines.length) this.draft = current;
    const next = Math.min(Math.max(this.at + step, 0), this.lines.length);
    this.at = next;
    return next === this.lines.length ? this.draft : this.lines[next];
  }
}
