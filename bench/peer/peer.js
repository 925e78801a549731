// Peer side of the big-number benchmark: the stream file read into the peer library's values,
// and the same four operations as bench/infinite_float_bench.cpp over consecutive pairs
// (x[i], x[i + 1]). Each operation is one whole pass and returns a checksum.
"use strict";
const fs = require("fs");
const lib = require("break_infinity.js");
const Decimal = lib.default || lib;

function loadStream(path) {
  const bytes = fs.readFileSync(path);
  if (bytes.length % 8 !== 0 || bytes.length < 16) throw new Error(`bad stream file ${path}`);
  const count = bytes.length / 8;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  const x = new Array(count);
  for (let i = 0; i < count; ++i) {
    x[i] = Decimal.fromMantissaExponent(view.getFloat32(8 * i, true), view.getInt32(8 * i + 4, true));
  }
  return x;
}

function makeOps(x) {
  const count = x.length;
  return {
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
}

module.exports = { loadStream, makeOps };
