/*
 * Turns a filled Report into three strings: an aligned text table, CSV and an SVG plot. Each
 * writer walks the modes, stages and kStrategies, looks a row up through Report::Find, skips
 * combinations without one and takes the stage's judgement from Report::Verdict. The SVG writer
 * makes two Chart objects per mode that append to one shared stream, so the order of the calls is
 * the stacking order of the picture. Chart::Axes has to come first on a chart, because it sets the
 * ranges that the other calls map with. Row::seconds is printed as it stands, so the caller must
 * already have divided its sum by the runs.
 */
#include "BalanceReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace tl::balance {

const char* ModeName(GameMode m) { return m == GameMode::Gunner ? "gunner" : "warrior"; }

// Looks up without inserting, so a combination that was never played stays absent and comes back
// as nullptr. The pointer leads into `rows` and holds as long as that row is not erased.
const Row* Report::Find(GameMode m, Strategy s, int stage) const {
  auto it = rows.find({m, s, stage});
  return it == rows.end() ? nullptr : &it->second;
}

// Strategies without a row are left out of the judgement. One failed chain decides at once,
// whatever the others did; failed tries do not count here. First wins of 0, 0, 0 give "wall", 1,
// 1, 1 "too easy", and 1, 1, 3 or 0, 1, 1 "fine".
std::string Report::Verdict(GameMode m, int stage) const {
  bool allFirst = true, noneWon = true, any = false;
  for (Strategy s : kStrategies) {
    const Row* row = Find(m, s, stage);
    if (!row) continue;
    any = true;
    if (row->chainFailed) return "failed";
    allFirst = allFirst && row->firstWin == 1;
    noneWon = noneWon && row->firstWin == 0;
  }
  // Has to come before the other tests: without a row both flags are still true, and the stage
  // would read as a wall.
  if (!any) return "";
  if (noneWon) return "wall";
  if (allFirst) return "too easy";
  return "fine";
}

namespace {

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Rounds to a whole percentage: 1 win in 3 runs gives "33 %". No runs gives "-", which also keeps
// the division from a zero.
std::string WinRate(const Row& r) {
  if (r.triesFailed) return "failed";
  return r.runs ? std::to_string(static_cast<int>(std::lround(100.0 * r.wins / r.runs))) + " %" : "-";
}

// Text already as wide as the column is returned whole, never cut. The width counts bytes.
std::string Pad(const std::string& s, std::size_t width, bool left) {
  if (s.size() >= width) return s;
  return left ? s + std::string(width - s.size(), ' ') : std::string(width - s.size(), ' ') + s;
}

std::string Escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '&': o += "&amp;"; break;
      case '"': o += "&quot;"; break;
      default: o += c;
    }
  }
  return o;
}

}  // namespace

std::string TextTable(const Report& r) {
  const std::vector<std::string> head = {"stage", "strategy", "1st win", "win rate", "coins in",
                                         "coins out", "price", "top tier", "seconds", "verdict"};
  std::ostringstream out;
  for (GameMode m : r.modes) {
    std::vector<std::vector<std::string>> lines;
    for (int stage = r.from; stage <= r.to; ++stage) {
      // The stage number and the verdict appear only on the first row that exists for a stage, so
      // the lines of one stage read as a group.
      bool first = true;
      for (Strategy s : kStrategies) {
        const Row* row = r.Find(m, s, stage);
        if (!row) continue;
        // The cells follow the order of `head` and must be as many: the width loop indexes every
        // line by the columns of `head`. A first win of 0 shows as "-".
        lines.push_back({first ? std::to_string(stage) : "", StrategyName(s),
                         row->chainFailed ? "failed"
                         : row->firstWin  ? std::to_string(row->firstWin)
                                          : "-",
                         WinRate(*row),
                         row->chainFailed ? "-" : std::to_string(row->coinsIn),
                         row->chainFailed ? "-" : std::to_string(row->coinsOut),
                         row->chainFailed ? "-" : std::to_string(row->priceIn),
                         row->topTier >= 0 ? std::to_string(row->topTier) : "-",
                         row->triesFailed ? "-" : Fixed(row->seconds, 1),
                         first ? r.Verdict(m, stage) : ""});
        first = false;
      }
    }
    // Widths are worked out per mode after all its lines are known, so each mode's table is
    // aligned on its own.
    std::vector<std::size_t> width(head.size());
    for (std::size_t c = 0; c < head.size(); ++c) {
      width[c] = head[c].size();
      for (const auto& l : lines) width[c] = std::max(width[c], l[c].size());
    }
    out << ModeName(m) << ": stages " << r.from << "-" << r.to << ", " << r.tries
        << " tries each, capped player merges up to tier " << r.cap << "\n";
    auto emit = [&](const std::vector<std::string>& cells) {
      std::string line;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        // The strategy and the last column are text and go left, the numbers go right. A blank
        // verdict is padded too, which is why trailing spaces are dropped afterwards.
        bool left = c == 1 || c + 1 == cells.size();
        line += (c ? "  " : "") + Pad(cells[c], width[c], left);
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out << line << "\n";
    };
    emit(head);
    for (const auto& l : lines) emit(l);
    out << "\n";
  }
  return out.str();
}

// The fields must keep the order of the header line. The win rate is a fraction with three digits
// here, 0.350 for 7 of 20, and is left empty without runs or when tries failed; a first win of 0
// is left empty as well.
std::string Csv(const Report& r) {
  std::ostringstream out;
  out << "mode,stage,strategy,first_win,win_rate,wins,runs,coins_in,coins_out,price,top_tier,"
         "seconds,stuck,verdict\n";
  for (GameMode m : r.modes)
    for (int stage = r.from; stage <= r.to; ++stage)
      for (Strategy s : kStrategies) {
        const Row* row = r.Find(m, s, stage);
        if (!row) continue;
        out << ModeName(m) << "," << stage << "," << StrategyName(s) << ","
            << (row->firstWin ? std::to_string(row->firstWin) : "") << ","
            << (row->runs && !row->triesFailed ? Fixed(static_cast<double>(row->wins) / row->runs, 3) : "")
            << ","
            << row->wins << "," << row->runs << "," << row->coinsIn << "," << row->coinsOut << ","
            << row->priceIn << "," << row->topTier << "," << Fixed(row->seconds, 2) << ","
            << row->stuck << "," << r.Verdict(m, stage) << "\n";
      }
  return out.str();
}

namespace {

// Points must be added in stage order, as they are joined in the order they stand. A `dash` that
// is not empty makes a dashed line without dots.
struct Series {
  std::string name, colour, dash;
  std::vector<std::pair<int, double>> points;  // stage, value
};

// Tick values for a linear axis from 0 to at least `top`.
std::vector<double> LinearTicks(double top) {
  // The logarithm below needs a value above zero.
  if (top <= 0) top = 1;
  // Aims at about five steps and rounds the step up to 1, 2, 5 or 10 times a power of ten. For
  // 100, raw is 20 and mag 10, so the step is 20; for 101, raw is 20.2 and the step becomes 50.
  double raw = top / 5, mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * mag >= raw) {
      step = f * mag;
      break;
    }
  std::vector<double> t;
  // Runs on to the first tick that reaches `top`: 0 to 100 for 100, 0 to 150 for 101. The factor
  // just under 1 keeps a rounding error from adding one more tick.
  for (double v = 0; v < top + step * 0.999; v += step) t.push_back(v);
  return t;
}

// Shortens axis labels: 9999 stays "9999", 25000 becomes "25k", 2500000 "2.5M" and 12000000 "12M".
std::string Number(double v) {
  if (v >= 1e6) return Fixed(v / 1e6, v >= 1e7 ? 0 : 1) + "M";
  if (v >= 1e4) return Fixed(v / 1e3, 0) + "k";
  return Fixed(v, 0);
}

// One plot area with its upper left corner at x, y. It holds only a reference to the stream, which
// must outlive it, and what is drawn later covers what was drawn before.
class Chart {
 public:
  Chart(std::ostringstream& out, double x, double y, double w, double h)
      : out_(out), x_(x), y_(y), w_(w), h_(h) {}

  void Axes(int from, int to, double yTop, bool logScale, const std::string& title,
            const std::string& unit) {
    from_ = from;
    // A single stage still gets an axis one stage long, since X divides by the difference of the
    // two ends.
    to_ = std::max(to, from + 1);
    log_ = logScale;
    if (log_) {
      lo_ = 0;
      // On a log axis the range is in exponents and ends on a whole power of ten: 25000 gives 5,
      // an axis up to 100000. The floor of 10 leaves at least one decade.
      hi_ = std::ceil(std::log10(std::max(yTop, 10.0)));
    } else {
      auto ticks = LinearTicks(yTop);
      lo_ = 0;
      // Ending the axis on the last tick puts the top grid line on the frame and keeps the largest
      // value inside.
      hi_ = ticks.back();
    }
    out_ << "<text x=\"" << x_ << "\" y=\"" << y_ - 8 << "\" class=\"title\">" << Escape(title)
         << "</text>\n";
    out_ << "<rect x=\"" << x_ << "\" y=\"" << y_ << "\" width=\"" << w_ << "\" height=\"" << h_
         << "\" class=\"frame\"/>\n";
    std::vector<double> ticks;
    if (log_) {
      for (int e = 0; e <= hi_; ++e) ticks.push_back(std::pow(10.0, e));
    } else {
      ticks = LinearTicks(yTop);
    }
    for (double t : ticks) {
      double py = Y(t);
      out_ << "<line x1=\"" << x_ << "\" y1=\"" << py << "\" x2=\"" << x_ + w_ << "\" y2=\"" << py
           << "\" class=\"grid\"/>\n";
      out_ << "<text x=\"" << x_ - 6 << "\" y=\"" << py + 4 << "\" class=\"ytick\">" << Number(t)
           << unit << "</text>\n";
    }
    // Picks the smallest label step that leaves at most 15 whole steps. For stages 1 to 40 the
    // span is 39, so 1 and 2 are too fine (39 and 19) and 5 is taken (7).
    int span = to_ - from_, step = 1;
    for (int s : {1, 2, 5, 10, 20, 50, 100})
      if (span / s <= 15) {
        step = s;
        break;
      }
    for (int s = from_; s <= to_; ++s) {
      // The last stage is labelled even when it is off the step: 1, 6, 11 and so on to 36, then
      // 40.
      if ((s - from_) % step != 0 && s != to_) continue;
      double px = X(s);
      out_ << "<line x1=\"" << px << "\" y1=\"" << y_ + h_ << "\" x2=\"" << px << "\" y2=\""
           << y_ + h_ + 4 << "\" class=\"axis\"/>\n";
      out_ << "<text x=\"" << px << "\" y=\"" << y_ + h_ + 16 << "\" class=\"xtick\">" << s
           << "</text>\n";
    }
    out_ << "<text x=\"" << x_ + w_ / 2 << "\" y=\"" << y_ + h_ + 32 << "\" class=\"xlabel\">stage</text>\n";
  }

  // Shades half a stage to either side, cut at the frame. With stages 1 to 11 on a width of 400 a
  // stage takes 40, so stage 5 gets the full 40 and stage 1 only its right 20.
  void Band(int stage, const std::string& cls) {
    double half = (X(from_ + 1) - X(from_)) / 2;
    double left = std::max(x_, X(stage) - half), right = std::min(x_ + w_, X(stage) + half);
    out_ << "<rect x=\"" << Fixed(left, 1) << "\" y=\"" << y_ << "\" width=\"" << Fixed(right - left, 1)
         << "\" height=\"" << h_ << "\" class=\"" << cls << "\"/>\n";
  }

  void Line(const Series& s) {
    if (s.points.empty()) return;
    out_ << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"2\"";
    if (!s.dash.empty()) out_ << " stroke-dasharray=\"" << s.dash << "\"";
    out_ << " points=\"";
    // A stage without a point is bridged by a straight line between its neighbours.
    for (const auto& [stage, v] : s.points) out_ << Fixed(X(stage), 1) << "," << Fixed(Y(v), 1) << " ";
    out_ << "\"><title>" << Escape(s.name) << "</title></polyline>\n";
    if (!s.dash.empty()) return;
    for (const auto& [stage, v] : s.points)
      out_ << "<circle cx=\"" << Fixed(X(stage), 1) << "\" cy=\"" << Fixed(Y(v), 1)
           << "\" r=\"2.5\" fill=\"" << s.colour << "\"/>\n";
  }

 private:
  double X(double stage) const { return x_ + w_ * (stage - from_) / (to_ - from_); }
  // SVG's y grows downwards, so the height is taken off the bottom edge. With a height of 220, 50
  // on an axis to 100 lies 110 above the bottom. On a log axis values below 1 count as 1, which
  // puts zero coins on the bottom line.
  double Y(double v) const {
    double t = log_ ? std::log10(std::max(v, 1.0)) : v;
    t = std::clamp(t, lo_, hi_);
    return y_ + h_ - h_ * (t - lo_) / (hi_ - lo_ == 0 ? 1 : hi_ - lo_);
  }

  std::ostringstream& out_;
  double x_, y_, w_, h_;
  int from_ = 0, to_ = 1;
  bool log_ = false;
  // Exponents of ten when log_ is set, plain values otherwise.
  double lo_ = 0, hi_ = 1;
};

const char* Colour(Strategy s) {
  switch (s) {
    case Strategy::Greedy: return "#1f77b4";
    case Strategy::Saver: return "#2ca02c";
    case Strategy::Capped: return "#d62728";
  }
  return "#000";
}

}  // namespace

std::string Svg(const Report& r) {
  // Two charts side by side end at 70 + 400 + 110 + 400 = 980, within the width. Each mode takes a
  // block of 300, which leaves 80 beyond the chart's 220 for its title and the labels below.
  constexpr double kWidth = 1000, kChartW = 400, kChartH = 220, kLeft = 70, kGap = 110;
  constexpr double kTop = 60, kBlock = 300;
  double height = kTop + kBlock * r.modes.size() + 40;
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << kWidth << " " << height << "\">\n"
      << "<style>text{font-family:sans-serif;font-size:12px;fill:#222}"
         ".title{font-size:14px;font-weight:bold}.ytick{text-anchor:end}.xtick,.xlabel{text-anchor:"
         "middle}.frame{fill:#fff;stroke:#888}.grid{stroke:#e4e4e4}.axis{stroke:#888}"
         ".wall{fill:#d62728;fill-opacity:0.18}.easy{fill:#888;fill-opacity:0.15}</style>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#fafafa\"/>\n"
      << "<text x=\"" << kLeft << "\" y=\"28\" class=\"title\">Difficulty curve: "
      << Escape(r.scene) << ", " << r.tries << " tries per stage</text>\n";
  // Legend.
  double lx = kLeft;
  for (Strategy s : kStrategies) {
    out << "<line x1=\"" << lx << "\" y1=\"44\" x2=\"" << lx + 24 << "\" y2=\"44\" stroke=\""
        << Colour(s) << "\" stroke-width=\"2\"/><text x=\"" << lx + 30 << "\" y=\"48\">"
        << StrategyName(s) << "</text>\n";
    lx += 110;
  }
  out << "<line x1=\"" << lx << "\" y1=\"44\" x2=\"" << lx + 24
      << "\" y2=\"44\" stroke=\"#7f7f7f\" stroke-width=\"2\" stroke-dasharray=\"5,3\"/><text x=\""
      << lx + 30 << "\" y=\"48\">price of the next fighter</text>\n";
  lx += 200;
  out << "<rect x=\"" << lx << "\" y=\"38\" width=\"14\" height=\"12\" class=\"wall\"/><text x=\""
      << lx + 20 << "\" y=\"48\">wall</text><rect x=\"" << lx + 70
      << "\" y=\"38\" width=\"14\" height=\"12\" class=\"easy\"/><text x=\"" << lx + 90
      << "\" y=\"48\">too easy</text>\n";

  for (std::size_t i = 0; i < r.modes.size(); ++i) {
    GameMode m = r.modes[i];
    double y = kTop + 30 + kBlock * i;
    Chart rate(out, kLeft, y, kChartW, kChartH);
    rate.Axes(r.from, r.to, 100, false, std::string(ModeName(m)) + ": win rate", " %");
    // The bands go in before the lines so that the curves stay visible on top of them.
    for (int stage = r.from; stage <= r.to; ++stage) {
      std::string v = r.Verdict(m, stage);
      if (v == "wall") rate.Band(stage, "wall");
      if (v == "too easy") rate.Band(stage, "easy");
    }
    // One scale serves all strategies of the mode and the price line. Starting at 1 keeps the top
    // above zero when nobody holds coins.
    double coinTop = 1;
    for (const auto& [key, row] : r.rows)
      if (std::get<0>(key) == m) coinTop = std::max({coinTop, double(row.coinsIn), double(row.priceIn)});
    bool logScale = coinTop > 1000;
    Chart coins(out, kLeft + kChartW + kGap, y, kChartW, kChartH);
    coins.Axes(r.from, r.to, coinTop, logScale,
               std::string(ModeName(m)) + ": coins on entering" + (logScale ? " (log scale)" : ""), "");
    Series price{"price of the next fighter", "#7f7f7f", "5,3", {}};
    for (Strategy s : kStrategies) {
      Series wr{std::string(StrategyName(s)) + " win rate", Colour(s), "", {}};
      Series co{std::string(StrategyName(s)) + " coins", Colour(s), "", {}};
      for (int stage = r.from; stage <= r.to; ++stage) {
        const Row* row = r.Find(m, s, stage);
        if (!row) continue;
        // Without runs there is no rate to plot, so the stage is left out of this line but still
        // gets its coins.
        if (row->runs) wr.points.push_back({stage, 100.0 * row->wins / row->runs});
        co.points.push_back({stage, double(row->coinsIn)});
        // One price line stands for the whole mode, taken from the greedy player's rows.
        if (s == Strategy::Greedy) price.points.push_back({stage, double(row->priceIn)});
      }
      rate.Line(wr);
      coins.Line(co);
    }
    coins.Line(price);
  }
  out << "</svg>\n";
  return out.str();
}

}  // namespace tl::balance
