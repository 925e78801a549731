// Prints the side-by-side table of the big-number benchmark.
//   node report.js OURS_GOOGLE_BENCHMARK_JSON PEER_JSON
"use strict";
const fs = require("fs");
const ours = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const peer = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
const rate = {};
for (const b of ours.benchmarks) rate[b.name.split("/")[0]] = b.items_per_second;
const fmt = (v) => (v / 1e6).toFixed(1).padStart(10) + " M";
console.log("operation     InfiniteFloat ops/s   break_infinity.js ops/s   ratio");
for (const op of ["add", "multiply", "compare", "display"]) {
  const a = rate[op], b = peer[op];
  const ratio = a && b ? (a / b).toFixed(2) + "x" : "n/a";
  console.log(`${op.padEnd(12)}  ${fmt(a).padStart(19)}   ${fmt(b).padStart(23)}   ${ratio.padStart(5)}`);
}
