// Peer side of the big-number benchmark: the same stream file and the same four operations
// over consecutive pairs (x[i], x[i + 1]). Prints {"add": ops/s, ...} as JSON.
//   node peer.js STREAM_FILE [MIN_SECONDS]
"use strict";
const fs = require("fs");
const lib = require("break_infinity.js");
const Decimal = lib.default || lib;

const path = process.argv[2];
const minSeconds = Number(process.argv[3] || 1);
if (!path) {
  console.error("usage: node peer.js STREAM_FILE [MIN_SECONDS]");
  process.exit(2);
}
const bytes = fs.readFileSync(path);
if (bytes.length % 8 !== 0 || bytes.length < 16) {
  console.error(`bad stream file ${path}`);
  process.exit(1);
}
const count = bytes.length / 8;
const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
const x = new Array(count);
for (let i = 0; i < count; ++i) {
  x[i] = Decimal.fromMantissaExponent(view.getFloat32(8 * i, true), view.getInt32(8 * i + 4, true));
}

const ops = {
  add() {
    let e = 0, m = 0;
    for (let i = 0; i + 1 < count; ++i) {
      const r = x[i].add(x[i + 1]);
      e += r.exponent;
      m += r.mantissa;
    }
    return e + m;
  },
  multiply() {
    let e = 0, m = 0;
    for (let i = 0; i + 1 < count; ++i) {
      const r = x[i].mul(x[i + 1]);
      e += r.exponent;
      m += r.mantissa;
    }
    return e + m;
  },
  compare() {
    let less = 0;
    for (let i = 0; i + 1 < count; ++i) if (x[i].lt(x[i + 1])) ++less;
    return less;
  },
  display() {
    let length = 0;
    for (let i = 0; i + 1 < count; ++i) length += x[i].toExponential(2).length;
    return length;
  },
};

const result = {};
let sink = 0;
for (const [name, fn] of Object.entries(ops)) {
  sink += fn();  // warm-up pass for the JIT
  let passes = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do {
    sink += fn();
    ++passes;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < minSeconds);
  result[name] = (passes * (count - 1)) / elapsed;
}
if (Number.isNaN(sink)) console.error("unexpected NaN checksum");
process.stdout.write(JSON.stringify(result) + "\n");
