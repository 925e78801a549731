#pragma once
// `tierlane balance`: plays every stage of a range headless, many times, with a few player
// strategies, in worker processes on all cores, and writes the difficulty report.
//
//   tierlane balance [--scene FILE] [--mode warrior|gunner|both] [--stages A-B] [--tries N]
//                    [--seed N] [--out DIR] [--cap TIER] [--workers N]
//
// Each strategy plays the stages in order from a new player (tries until a win, keeping the
// coins of lost runs, then the next stage); the save on entering each stage of the range is then
// played N more times, each from that same save with its own seed. Output: the table on standard
// output and, in DIR (default balance-report), balance.txt, balance.csv and balance.svg.
namespace tl::balance {

// argv[0] is "balance". Exit codes: 0 the report is written, 1 a worker failed, 2 bad input,
// 3 a scene data file that does not load.
int Main(int argc, char** argv);

}  // namespace tl::balance
