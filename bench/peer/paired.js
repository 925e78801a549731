// Big-number benchmark driver: InfiniteFloat (the C++ bench in serve mode, a child of this
// process) and the peer library (in this process) measured in alternating slices of the same
// run, so that both sides see the same machine: a busy or a quiet spell falls on both.
//
//   node paired.js STREAM_FILE BENCH_BINARY
// Environment: BENCH_ROUNDS (default 7), BENCH_SLICE (seconds per slice, default 0.5).
//
// Each round measures every operation once on each side, the side that goes first alternating
// from round to round. Per operation it prints the median of each side, the ratio of the
// medians, and the lowest and highest ratio of a single round (ours over the peer's in the
// same round). Run it pinned to one core (taskset); the child inherits the core, and only one
// side runs at a time.
"use strict";
const { spawn } = require("child_process");
const readline = require("readline");
const { loadStream, makeOps } = require("./peer.js");

const [streamPath, binary] = process.argv.slice(2);
if (!streamPath || !binary) {
  console.error("usage: node paired.js STREAM_FILE BENCH_BINARY");
  process.exit(2);
}
const rounds = Number(process.env.BENCH_ROUNDS || 7);
const slice = Number(process.env.BENCH_SLICE || 0.5);
if (!(rounds >= 1) || !(slice > 0)) {
  console.error("BENCH_ROUNDS must be at least 1 and BENCH_SLICE above 0");
  process.exit(2);
}
const names = ["add", "multiply", "compare", "display"];
// Lowest acceptable ratio per operation.
const targets = { add: 2.5 };

let values;
try {
  values = loadStream(streamPath);
} catch (e) {
  console.error(e.message);
  process.exit(1);
}
const ops = makeOps(values);

const child = spawn(binary, ["--serve", `--stream=${streamPath}`], {
  stdio: ["pipe", "pipe", "inherit"],
});
const answers = readline.createInterface({ input: child.stdout });
const pending = [];
answers.on("line", (line) => pending.shift().resolve(Number(line)));
child.on("exit", (code) => {
  for (const p of pending.splice(0)) p.reject(new Error(`${binary} exited with ${code}`));
});
child.on("error", (e) => {
  console.error(`cannot run ${binary}: ${e.message}`);
  process.exit(1);
});
function ours(op) {
  return new Promise((resolve, reject) => {
    pending.push({ resolve, reject });
    child.stdin.write(`${op} ${slice}\n`);
  });
}

let sink = 0;
function peer(fn) {
  const start = process.hrtime.bigint();
  let passes = 0;
  let elapsed = 0;
  do {
    sink += fn();
    ++passes;
    elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  } while (elapsed < slice);
  return (passes * (values.length - 1)) / elapsed;
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  const k = s.length >> 1;
  return s.length % 2 ? s[k] : (s[k - 1] + s[k]) / 2;
};

async function main() {
  for (const name of names) sink += ops[name]();  // one untimed pass each, for the JIT
  const rate = {};
  for (const name of names) rate[name] = { ours: [], peer: [] };
  for (let round = 0; round < rounds; ++round) {
    for (const name of names) {
      if (round % 2 === 0) {
        rate[name].ours.push(await ours(name));
        rate[name].peer.push(peer(ops[name]));
      } else {
        rate[name].peer.push(peer(ops[name]));
        rate[name].ours.push(await ours(name));
      }
    }
  }
  child.stdin.end("quit\n");
  if (Number.isNaN(sink)) console.error("unexpected NaN checksum");

  const m = (v) => (v / 1e6).toFixed(1).padStart(9) + " M";
  console.log(`${rounds} rounds of ${slice} s slices, medians in operations per second`);
  console.log("operation      InfiniteFloat          peer    ratio   round ratios   target");
  for (const name of names) {
    const r = rate[name];
    const ratio = median(r.ours) / median(r.peer);
    const each = r.ours.map((v, i) => v / r.peer[i]);
    const target = targets[name];
    const verdict = target === undefined ? "" : `>= ${target}x ${ratio >= target ? "met" : "MISSED"}`;
    console.log(
      `${name.padEnd(12)} ${m(median(r.ours))}   ${m(median(r.peer))}   ${ratio.toFixed(2).padStart(5)}x` +
        `   ${Math.min(...each).toFixed(2)}-${Math.max(...each).toFixed(2)}x`.padEnd(15) + `  ${verdict}`,
    );
  }
}

main().catch((e) => {
  console.error(e.message);
  child.kill();
  process.exit(1);
});
