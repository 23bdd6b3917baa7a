// Drawing the dashboard page: the header, the daily chart, the bar charts of
// the busiest names, the networks with their sparklines and the names that
// went quiet, each chart followed by its numbers as a sortable table.
#include "reports/dashboard_page.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/charset.hpp"
#include "store/report_text.hpp"

namespace zorvikan::reports {
namespace {

// Chart geometry in CSS pixels. Charts are as wide as the page and draw
// their horizontal positions in percent, so text keeps its size on a phone.
constexpr int kDailyLegendHeight = 34;
constexpr int kDailyPlotHeight = 180;
// 34 + 180 + 30 = 244 pixels; the last 30 hold the dates, whose baseline DailyChart puts 18 below
// the plot.
constexpr int kDailyHeight = kDailyLegendHeight + kDailyPlotHeight + 30;
constexpr int kBarRowHeight = 36;
// Passed to ScaleFor as the number of steps that must reach the peak; the axis may end up with
// fewer.
constexpr int kYTicks = 4;
// Dates under the daily chart: at most this many on a wide screen, every
// second of them on a narrow one, every fourth on a phone.
constexpr int kXLabels = 12;
constexpr size_t kChartNameLength = 28;  // longer names are cut in a chart

constexpr std::array<const char*, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The class names are the ones Page writes, so a renamed class must change in both places. Colours
// are variables, which lets the dark scheme redefine them without repeating a rule. DayLabels sets
// narrow-hidden and phone-hidden, which drop dates from 900 and 560 pixels of width downwards.
constexpr char kStyle[] = R"(
:root{color-scheme:light dark;--bg:#ffffff;--fg:#1d2329;--muted:#5c6670;
--line:#d5dbe1;--panel:#f4f6f8;--in:#2f6bd6;--out:#d2561e;--bar:#2f6bd6}
@media (prefers-color-scheme:dark){:root{--bg:#121519;--fg:#e4e8ec;
--muted:#9aa5b0;--line:#2e353d;--panel:#1a1f25;--in:#6ea6ff;--out:#ff9457;
--bar:#6ea6ff}}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--fg);
font:15px/1.45 system-ui,-apple-system,"Segoe UI",sans-serif}
header,main,footer{max-width:1120px;margin:0 auto;padding:0 16px}
h1{font-size:1.5rem;margin:20px 0 8px}
h2{font-size:1.15rem;margin:0 0 6px}
section{margin:20px 0;padding:14px;background:var(--panel);border-radius:8px}
.note{color:var(--muted);margin:0 0 10px}
.facts{display:grid;grid-template-columns:repeat(auto-fit,minmax(160px,1fr));
gap:8px 16px;margin:0}
.facts div{min-width:0}
.facts dt{color:var(--muted);font-size:.85rem}
.facts dd{margin:0;font-weight:600;overflow-wrap:anywhere}
.columns{display:grid;grid-template-columns:repeat(auto-fit,minmax(300px,1fr));
gap:0 20px}
.columns section{margin:20px 0 0}
svg{display:block;overflow:hidden}
svg text{fill:var(--muted);font-size:12px}
.chart{margin:6px 0 4px}
.grid{stroke:var(--line);stroke-width:1}
.axis{stroke:var(--muted);stroke-width:1}
.tick-y{paint-order:stroke;stroke:var(--panel);stroke-width:3px}
.bar-in,.swatch-in{fill:var(--in)}
.line-out{fill:none;stroke:var(--out);stroke-width:2}
.bar{fill:var(--bar)}
.bar-name{fill:var(--fg)}
.spark-in{fill:none;stroke:var(--in);stroke-width:1.5}
.spark-out{fill:none;stroke:var(--out);stroke-width:1.5}
details{margin-top:6px}
summary{cursor:pointer;color:var(--muted)}
.table-wrap{overflow-x:auto}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums;
margin-top:6px}
th,td{padding:3px 6px;border-bottom:1px solid var(--line);text-align:left;
vertical-align:top}
th{font-weight:600;font-size:.9rem;white-space:nowrap}
th[data-type]{cursor:pointer}
th[aria-sort=ascending]::after{content:" \25B2"}
th[aria-sort=descending]::after{content:" \25BC"}
.num{text-align:right}
caption{position:absolute;width:1px;height:1px;overflow:hidden;
clip-path:inset(50%);white-space:nowrap}
@media (max-width:900px){.tick-x.narrow-hidden{display:none}}
@media (max-width:560px){.tick-x.phone-hidden{display:none}}
.name{overflow-wrap:anywhere}
.blank{color:var(--muted);font-style:italic}
tfoot td{font-weight:600}
footer{color:var(--muted);font-size:.85rem;padding-bottom:24px}
)";

// Sorts a table by the column whose heading was clicked (or reached with the
// keyboard): numbers largest first, text in alphabetical order; a second
// click turns the order round. Cells sort by their data-v when they have it.
constexpr char kScript[] = R"(
document.querySelectorAll("table.sortable th[data-type]").forEach(function (th) {
  th.tabIndex = 0;
  function sort() {
    var table = th.closest("table");
    var body = table.tBodies[0];
    var column = th.cellIndex;
    var numeric = th.dataset.type === "number";
    var current = th.getAttribute("aria-sort");
    var down = current ? current === "ascending" : numeric;
    function key(row) {
      var cell = row.cells[column];
      var value = cell.dataset.v !== undefined ? cell.dataset.v : cell.textContent;
      return numeric ? Number(value) : value;
    }
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = key(a), y = key(b);
      var order = numeric ? x - y : String(x).localeCompare(String(y));
      return down ? -order : order;
    });
    table.querySelectorAll("th[aria-sort]").forEach(function (other) {
      other.removeAttribute("aria-sort");
    });
    th.setAttribute("aria-sort", down ? "descending" : "ascending");
    rows.forEach(function (row) { body.appendChild(row); });
  }
  th.addEventListener("click", sort);
  th.addEventListener("keydown", function (event) {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      sort();
    }
  });
});
)";

std::string Num(int64_t value) { return std::to_string(value); }

// Writes `value` as Num does, at the end of `out`.
void AppendNum(std::string& out, int64_t value) {
  // The longest 64-bit number, sign included, takes 20 characters, so the conversion cannot run
  // out of room and its error code is not looked at.
  char text[24];
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, value);
  out.append(text, end.ptr);
}

// A coordinate with at most three decimals and no trailing zeros.
std::string Coord(double value) {
  char text[32];
  // As "%.3f" writes it, without the format's parsing.
  const std::to_chars_result end = std::to_chars(
      text, text + sizeof text, value, std::chars_format::fixed, 3);
  std::string out =
      end.ec == std::errc()
          ? std::string(text, end.ptr)
          : (std::snprintf(text, sizeof text, "%.3f", value), text);
  while (out.back() == '0') out.pop_back();
  // The loop above stops at the point at the latest, so whole numbers keep their own zeros:
  // "12.500" becomes "12.5", and "100.000" becomes "100." and then, here, "100".
  if (out.back() == '.') out.pop_back();
  // A tiny negative value such as -0.0001 is written as "-0.000" and would otherwise be left as
  // "-0".
  if (out == "-0") out = "0";
  return out;
}

std::string Percent(double value) { return Coord(value) + "%"; }

std::string Share(int64_t count, int64_t total) {
  return store::PercentageText(count, total);
}

// The share as a number for sorting: count / total with six decimals.
std::string ShareValue(int64_t count, int64_t total) {
  // Without messages there is nothing to divide by; a plain 0 keeps the cell sortable, where a
  // "nan" would not compare. Otherwise 1 of 3 gives "0.333333".
  if (total == 0) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.6f",
                static_cast<double>(count) / static_cast<double>(total));
  return text;
}

// A name read from a statistics file, ready for the page.
std::string NameHtml(std::string_view cp437) {
  // The placeholder is markup, so the result of this function goes into the page as it is and must
  // not pass through HtmlText again.
  if (cp437.empty()) return "<span class=\"blank\">(blank)</span>";
  return HtmlText(platform::Cp437NameToUtf8(cp437));
}

// The same, cut to fit a chart's label; the full name is in its tooltip and
// in the table under the chart.
std::string ChartNameHtml(std::string_view cp437) {
  // SVG text cannot hold an HTML span, so the placeholder is a tspan here.
  if (cp437.empty()) return "<tspan class=\"blank\">(blank)</tspan>";
  if (cp437.size() <= kChartNameLength) return NameHtml(cp437);
  // The cut is made before the conversion, while one byte is still one character, so it cannot
  // split a UTF-8 sequence. A name of 29 characters becomes its first 27 and an ellipsis (the
  // three bytes below), 28 in all.
  return HtmlText(
             platform::Cp437NameToUtf8(cp437.substr(0, kChartNameLength - 1))) +
         "\xE2\x80\xA6";
}

// For attribute values and tooltips, which hold no markup.
std::string NamePlain(std::string_view cp437) {
  if (cp437.empty()) return "(blank)";
  return HtmlText(platform::Cp437NameToUtf8(cp437));
}

std::string NetworkHtml(std::string_view id) {
  if (id.empty()) return "<span class=\"blank\">(none)</span>";
  return HtmlText(platform::Cp437NameToUtf8(id));
}

std::string ShortDate(int64_t day) {
  const CalendarDate date = DateOfDayNumber(day);
  // Months count from 1 and the table from 0.
  return std::to_string(date.day) + " " + kMonthNames[date.month - 1];
}

// Gives finished markup with time elements, so callers add it without escaping.
std::string RangeText(const DayRange& range) {
  return "<time>" + IsoDate(range.first) + "</time> to <time>" +
         IsoDate(range.last) + "</time>";
}

// The top of the value axis and its step: the step is 1, 2 or 5 times a
// power of ten, and `ticks` steps reach at least the peak.
struct ValueScale {
  // The defaults serve a chart without traffic. The top must not be 0: the daily chart divides by
  // it, and it is the height of the plots' viewBox.
  int64_t top = 1;
  int64_t step = 1;
};

// Tries the steps 1, 2, 5, 10, 20, 50 and so on in rising order, so the first one that reaches the
// peak is the smallest. For a peak of 21 and 4 ticks, 5 * 4 = 20 falls short and 10 * 4 = 40 is
// enough, which makes the step 10.
ValueScale ScaleFor(int64_t peak, int ticks) {
  if (peak <= 0) return {};
  int64_t power = 1;
  while (true) {
    for (const int64_t factor : {1, 2, 5}) {
      const int64_t step = factor * power;
      if (step * ticks >= peak) {
        // The top is the peak rounded up to a whole step, not step * ticks: for 21 and a step of
        // 10 it is 30, so the axis has three steps and no empty one above the peak.
        return {(peak + step - 1) / step * step, step};
      }
    }
    power *= 10;
  }
}

int64_t Peak(const std::vector<int64_t>& values) {
  // Starting from 0 makes an empty series, or one with nothing above 0, give 0, which ScaleFor
  // answers with its default scale.
  int64_t peak = 0;
  for (const int64_t value : values) peak = std::max(peak, value);
  return peak;
}

// A series as a line of steps, one flat step per day, in a plot whose
// coordinates are days across and counts up to `top` down.
std::string StepPoints(const std::vector<int64_t>& values, int64_t top) {
  std::string points;
  for (size_t day = 0; day < values.size(); ++day) {
    // SVG counts y downwards, so a count is taken from the top; negative ones are drawn as 0. Each
    // day writes its left and right edge at the same height, and the next day starts at the same
    // x, which makes the upright part of the step. The values 3 and 1 under a top of 5 give "0,2
    // 1,2 1,4 2,4".
    const int64_t y = top - std::max<int64_t>(values[day], 0);
    if (day > 0) points += ' ';
    AppendNum(points, static_cast<int64_t>(day));
    points += ',';
    AppendNum(points, y);
    points += ' ';
    AppendNum(points, static_cast<int64_t>(day + 1));
    points += ',';
    AppendNum(points, y);
  }
  return points;
}

// Builds the page front to back in one string: nearly every method appends its piece to out_, so
// the order of calls is the order on the page, and an element opened by one method may be closed
// by its caller. The model is held by reference and must outlive the object. Text from the model
// has to be escaped before it is appended, since the appending itself escapes nothing.
class Page {
 public:
  explicit Page(const DashboardModel& model) : model_(model) {
    // Each day of the range is written several times over: in the chart,
    // its title and the tables.
    dates_.reserve(Days());
    for (size_t i = 0; i < Days(); ++i)
      dates_.push_back(IsoDate(model_.range.first + static_cast<int64_t>(i)));
  }

  std::string Render() {
    Head();
    Header();
    out_ += "<main>\n";
    DailySection();
    // The three rankings share one grid, which the style lays out side by side where there is
    // room; the div is closed after the last of them.
    out_ += "<div class=\"columns\">\n";
    RankingSection("areas", "Busiest echo areas",
                   "Messages tossed in, per echo area.", "Echo area",
                   model_.areas);
    RankingSection("sources", "Busiest source nodes",
                   "Messages tossed in, per node they came from.",
                   "Source node", model_.sources);
    RankingSection("destinations", "Busiest destination nodes",
                   "Messages tossed out, per node they went to.",
                   "Destination node", model_.destinations);
    out_ += "</div>\n";
    NetworksSection();
    QuietSection();
    out_ += "</main>\n";
    Footer();
    // Returning a member would copy it, so the text is moved out. The object is then spent: a Page
    // renders once.
    return std::move(out_);
  }

 private:
  // Counts the entries of daily_in, not the days of the range. The loops over days use the same
  // index for daily_out, so the model must give both series the same length.
  size_t Days() const { return model_.daily_in.size(); }
  // Day i of the range, as YYYY-MM-DD.
  const std::string& DateAt(size_t i) const { return dates_[i]; }

  // The style sheet is written into the page itself and unescaped, since HTML references are not
  // read inside a style element. The charset has to stay UTF-8, the encoding in which names and
  // the board directory are written.
  void Head() {
    out_ +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta "
        "charset=\"utf-8\">\n<meta name=\"viewport\" "
        "content=\"width=device-width, initial-scale=1\">\n<meta "
        "name=\"color-scheme\" content=\"light dark\">\n<title>Message "
        "traffic " +
        IsoDate(model_.range.first) + " to " + IsoDate(model_.range.last) +
        "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  }

  // The value is taken as finished markup and the label as plain safe text, so callers escape what
  // comes from the model. Without an id the attribute is left out altogether.
  void Fact(std::string_view label, const std::string& html,
            std::string_view id = {}) {
    out_ += "<div><dt>";
    out_ += label;
    out_ += "</dt><dd";
    if (!id.empty()) {
      out_ += " id=\"";
      out_ += id;
      out_ += '"';
    }
    out_ += ">" + html + "</dd></div>\n";
  }

  void Header() {
    out_ += "<header>\n<h1>Message traffic</h1>\n<dl class=\"facts\">\n";
    // The directory comes from the host and may hold bytes that are not UTF-8, so it is cleaned
    // first and escaped second.
    Fact("Board", HtmlText(SanitizeUtf8(model_.board)));
    Fact("Range", RangeText(model_.range) + " (" + Num(model_.range.Days()) +
                      (model_.range.Days() == 1 ? " day)" : " days)"));
    Fact("Made", HtmlText(model_.made));
    Fact("Program", "zorvikan " + HtmlText(model_.version));
    Fact("Messages in", Num(model_.total_in), "total-in");
    Fact("Messages out", Num(model_.total_out), "total-out");
    out_ += "</dl>\n</header>\n";
  }

  // Leaves the table and its wrapper open; the caller writes head and body and ends with both
  // closing tags. The class "sortable" is what the script looks for. The style hides the caption
  // from view but leaves it in the document.
  void TableStart(std::string_view id, std::string_view caption) {
    out_ += "<div class=\"table-wrap\"><table class=\"sortable\" id=\"";
    out_ += id;
    out_ += "\">\n<caption>";
    out_ += caption;
    out_ += "</caption>\n";
  }

  // The data-type makes the column sortable and tells the script whether to compare numbers or
  // text. The text is added as it is, so a heading made from model data must come escaped.
  void Heading(std::string_view text, bool number) {
    out_ += number ? "<th scope=\"col\" class=\"num\" data-type=\"number\">"
                   : "<th scope=\"col\" data-type=\"text\">";
    out_ += text;
    out_ += "</th>";
  }

  // Bare digits without separators, because the script turns the cell's text into a number when it
  // sorts.
  void NumberCell(int64_t value) {
    out_ += "<td class=\"num\">";
    AppendNum(out_, value);
    out_ += "</td>";
  }

  // The start of a table row for day i, with its date.
  void DayRowStart(size_t i) {
    // The row stays open for the caller's number cells and its closing tag.
    out_ += "<tr><td><time>";
    out_ += DateAt(i);
    out_ += "</time></td>";
  }

  void DailySection() {
    out_ +=
        "<section id=\"daily\">\n<h2>Daily traffic</h2>\n<p "
        "class=\"note\">Messages tossed in (toss logs) and out (packet "
        "logs) on each day from " +
        RangeText(model_.range) + ".</p>\n";
    DailyChart();
    out_ += "<details>\n<summary>Numbers per day</summary>\n";
    TableStart("daily-table", "Messages in and out per day");
    out_ += "<thead><tr>";
    // Sorting as text still gives the order of time, since the dates begin with the year.
    Heading("Day", false);
    Heading("In", true);
    Heading("Out", true);
    out_ += "</tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < Days(); ++i) {
      DayRowStart(i);
      NumberCell(model_.daily_in[i]);
      NumberCell(model_.daily_out[i]);
      out_ += "</tr>\n";
    }
    // The totals sit in the table's foot because the script reorders the rows of the body alone;
    // there they stay last under any sorting. They are the model's own sums and are not added up
    // here.
    out_ += "</tbody>\n<tfoot><tr><td>Total</td>";
    NumberCell(model_.total_in);
    NumberCell(model_.total_out);
    out_ += "</tr></tfoot>\n</table></div>\n</details>\n</section>\n";
  }

  void DailyChart() {
    const size_t days = Days();
    // Both series share one scale, so the bars and the line can be compared with each other.
    const ValueScale scale = ScaleFor(
        std::max(Peak(model_.daily_in), Peak(model_.daily_out)), kYTicks);
    const int plot_top = kDailyLegendHeight;
    const int plot_bottom = plot_top + kDailyPlotHeight;
    out_ += "<svg class=\"chart daily-chart\" width=\"100%\" height=\"" +
            Num(kDailyHeight) +
            "\" role=\"img\" aria-labelledby=\"daily-chart-title\">\n"
            "<title id=\"daily-chart-title\">Messages in and out per day "
            "from " +
            IsoDate(model_.range.first) + " to " + IsoDate(model_.range.last) +
            "</title>\n";
    // The legend, above the plot.
    out_ +=
        "<g class=\"legend\"><rect class=\"swatch-in\" x=\"0\" y=\"1\" "
        "width=\"12\" height=\"12\"></rect><text x=\"18\" y=\"12\">In (toss "
        "logs)</text><line class=\"line-out\" x1=\"132\" y1=\"7\" "
        "x2=\"150\" y2=\"7\"></line><text x=\"156\" y=\"12\">Out (packet "
        "logs)</text></g>\n";
    // The value axis: grid lines with their counts.
    for (int64_t value = 0; value <= scale.top; value += scale.step) {
      // Turns a count into pixels measured from the bottom of the plot at 34 + 180 = 214. With a
      // top of 30, the count 10 lies at 214 - 10 / 30 * 180 = 154 and the count 30 at 34, the
      // upper edge.
      const double y = plot_bottom - static_cast<double>(value) /
                                         static_cast<double>(scale.top) *
                                         kDailyPlotHeight;
      // The lowest line gets the stronger axis style. A count stands 3 pixels above its line, so
      // the line does not run through it.
      out_ += "<line class=\"" + std::string(value == 0 ? "axis" : "grid") +
              "\" x1=\"0\" x2=\"100%\" y1=\"" + Coord(y) + "\" y2=\"" +
              Coord(y) + "\"></line><text class=\"tick-y\" x=\"2\" y=\"" +
              Coord(y - 3) + "\">" + Num(value) + "</text>\n";
    }
    // The plot: one day is one unit across, one message one unit up.
    out_ += "<svg class=\"plot\" x=\"0\" y=\"" + Num(plot_top) +
            "\" width=\"100%\" height=\"" + Num(kDailyPlotHeight) +
            "\" viewBox=\"0 0 " + Num(static_cast<int64_t>(days)) + " " +
            Num(scale.top) + "\" preserveAspectRatio=\"none\">\n";
    for (size_t i = 0; i < days; ++i) {
      // SVG allows no negative height, so the bar stops at 0, while the tooltip below still shows
      // the count as the model has it.
      const int64_t in = std::max<int64_t>(model_.daily_in[i], 0);
      out_ += "<rect class=\"bar-in\" data-day=\"";
      out_ += DateAt(i);
      out_ += "\" x=\"";
      // 0.15 before the bar, 0.7 for it and 0.15 after it fill the one unit of the day and leave a
      // gap between neighbours.
      out_ += Coord(static_cast<double>(i) + 0.15);
      out_ += "\" y=\"";
      // The bar hangs from its upper edge: with a top of 30 and 12 messages it starts at y 18 and
      // is 12 high, which ends it on the axis.
      AppendNum(out_, scale.top - in);
      out_ += "\" width=\"0.7\" height=\"";
      AppendNum(out_, in);
      out_ += "\"><title>";
      out_ += DateAt(i);
      out_ += ": ";
      AppendNum(out_, model_.daily_in[i]);
      out_ += " in, ";
      AppendNum(out_, model_.daily_out[i]);
      out_ += " out</title></rect>\n";
    }
    // The plot is stretched by different amounts across and down, which would distort the width of
    // the line too; the non-scaling stroke keeps it at two pixels. It is drawn after the bars so
    // that it lies over them.
    out_ +=
        "<polyline class=\"line-out\" vector-effect=\"non-scaling-stroke\" "
        "points=\"" +
        StepPoints(model_.daily_out, scale.top) + "\"></polyline>\n</svg>\n";
    // The dates belong to the outer chart, after the plot is closed, because text inside the plot
    // would be stretched with it.
    DayLabels(plot_bottom + 18);
    out_ += "</svg>\n";
  }

  // Dates under the plot, evenly spread; on narrower screens only every
  // second or fourth of them shows.
  void DayLabels(int y) {
    const size_t days = Days();
    if (days == 0) return;
    // Rounded up, so that there are never more than kXLabels dates: 12 days give a step of 1, 13
    // days a step of 2 and seven dates, 30 days a step of 3 and ten dates.
    const size_t step = std::max<size_t>(1, (days + kXLabels - 1) / kXLabels);
    size_t label = 0;
    // Which dates are hidden goes by the number of the label, not by the day, so the ones left
    // stay evenly spread for any step.
    for (size_t i = 0; i < days; i += step, ++label) {
      // The middle of the day's slot, in percent. Of 13 days the last has 12.5 / 13 * 100 =
      // 96.154, which is past 94, so its label is moved to 100 and ends there.
      const double x =
          (static_cast<double>(i) + 0.5) / static_cast<double>(days) * 100;
      // The first and a last one near the right edge stay inside the chart.
      const char* anchor = i == 0 ? "start" : x > 94 ? "end" : "middle";
      // Labels 0, 4, 8 show at any width; 2, 6, 10 go on a phone; the odd ones go on a narrow
      // screen already.
      const char* hidden = label % 4 == 0   ? ""
                           : label % 2 == 0 ? " phone-hidden"
                                            : " phone-hidden narrow-hidden";
      out_ += "<text class=\"tick-x" + std::string(hidden) + "\" x=\"" +
              Percent(i == 0   ? 0
                      : x > 94 ? 100
                               : x) +
              "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\">" +
              ShortDate(model_.range.first + static_cast<int64_t>(i)) +
              "</text>\n";
    }
  }

  // Writes one kind of name: note, chart and table. The id is also the stem of the table's id and
  // of the chart title's id, so it must be unique on the page. The texts passed in are added
  // unescaped.
  void RankingSection(std::string_view id, std::string_view title,
                      std::string_view what, std::string_view heading,
                      const DashboardRanking& ranking) {
    out_ += "<section id=\"";
    out_ += id;
    out_ += "\">\n<h2>";
    out_ += title;
    out_ += "</h2>\n<p class=\"note\">";
    out_ += what;
    out_ += " " + Num(static_cast<int64_t>(ranking.names)) +
            (ranking.names == 1 ? " name" : " names") + ", " +
            Num(ranking.total) + " messages.</p>\n";
    // RankingChart reads the first entry, so it must not be called with an empty list. The table
    // below is written all the same and then holds just its foot.
    if (ranking.top.empty()) {
      out_ += "<p class=\"note\">No traffic in this range.</p>\n";
    } else {
      RankingChart(id, title, ranking);
    }
    out_ += "<details>\n<summary>Numbers</summary>\n";
    TableStart(std::string(id) + "-table", title);
    out_ += "<thead><tr>";
    Heading("#", true);
    Heading(heading, false);
    Heading("Network", false);
    Heading("Messages", true);
    Heading("Share", true);
    out_ += "</tr></thead>\n<tbody>\n";
    // The rank is simply the position in the list, so it relies on the model giving the largest
    // first.
    int rank = 0;
    for (const DashboardName& entry : ranking.top) {
      out_ += "<tr>";
      NumberCell(++rank);
      out_ += "<td class=\"name\">" + NameHtml(entry.name) + "</td><td>" +
              NetworkHtml(entry.network) + "</td>";
      NumberCell(entry.count);
      // The cell shows the formatted share, while the script sorts by data-v, the plain decimal.
      out_ += "<td class=\"num\" data-v=\"" +
              ShareValue(entry.count, ranking.total) + "\">" +
              Share(entry.count, ranking.total) + "</td></tr>\n";
    }
    out_ += "</tbody>\n<tfoot>\n";
    // The numbers are unsigned, so the smaller one is subtracted: 50 names with 20 listed leave
    // 30, and a list longer than the name count leaves 0 instead of wrapping round to a huge
    // number.
    const uint64_t rest =
        ranking.names - std::min<uint64_t>(ranking.names, ranking.top.size());
    if (rest > 0) {
      // Being in the foot, this row keeps its place below the ranked names when the table is
      // sorted.
      out_ += "<tr class=\"others\"><td></td><td>Others (" +
              Num(static_cast<int64_t>(rest)) +
              (rest == 1 ? " name" : " names") + ")</td><td></td>";
      NumberCell(ranking.others);
      out_ += "<td class=\"num\">" + Share(ranking.others, ranking.total) +
              "</td></tr>\n";
    }
    out_ += "<tr class=\"total\"><td></td><td>Total</td><td></td>";
    NumberCell(ranking.total);
    // Without messages there is no whole to be 100 percent of, so the cell stays empty.
    out_ += "<td class=\"num\">" +
            std::string(ranking.total == 0 ? "" : "100.0 %") + "</td></tr>\n";
    out_ += "</tfoot>\n</table></div>\n</details>\n</section>\n";
  }

  void RankingChart(std::string_view id, std::string_view title,
                    const DashboardRanking& ranking) {
    // The first entry sets the full width, which again needs the list in falling order. At least
    // 1, so that a list of zero counts does not divide by zero.
    const int64_t largest = std::max<int64_t>(1, ranking.top.front().count);
    // Joins the chart to its title element for screen readers; both places must hold the same id.
    const std::string title_id = std::string(id) + "-chart-title";
    out_ += "<svg class=\"chart bars\" width=\"100%\" height=\"" +
            Num(static_cast<int64_t>(ranking.top.size()) * kBarRowHeight) +
            "\" role=\"img\" aria-labelledby=\"" + title_id +
            "\">\n<title id=\"" + title_id + "\">";
    out_ += title;
    out_ += "</title>\n";
    int row = 0;
    for (const DashboardName& entry : ranking.top) {
      // A row takes 36 pixels: the text stands on 14 and the bar runs from 19 to 30, which leaves
      // 6 before the next row. The third row starts at 72, with its text at 86 and its bar from 91
      // to 102.
      const int y = row++ * kBarRowHeight;
      // Widths compare with the largest entry, not with the total: counts of 200 and 50 give 100
      // and 25 percent, whatever their shares are.
      const double width =
          static_cast<double>(std::max<int64_t>(entry.count, 0)) /
          static_cast<double>(largest) * 100;
      const std::string share = Share(entry.count, ranking.total);
      out_ += "<g class=\"bar-row\"><text class=\"bar-name\" x=\"0\" y=\"" +
              Num(y + 14) + "\">" + ChartNameHtml(entry.name) +
              "</text><text class=\"bar-value\" x=\"100%\" y=\"" + Num(y + 14) +
              "\" text-anchor=\"end\">" + Num(entry.count) + " \xC2\xB7 ";
      out_ += share;
      out_ += "</text><rect class=\"bar\" x=\"0\" y=\"" + Num(y + 19) +
              "\" width=\"" + Percent(width) + "\" height=\"11\"><title>" +
              NamePlain(entry.name) + " (network " + HtmlText(entry.network) +
              "): " + Num(entry.count) + " messages, ";
      out_ += share;
      out_ += "</title></rect></g>\n";
    }
    out_ += "</svg>\n";
  }

  // Returns its markup instead of appending it, because the caller puts it into the middle of a
  // cell.
  std::string Sparkline(const NetworkTraffic& network) {
    // With a single tick the top is the first step that reaches the peak, so a peak of 7 gives 10.
    // Each network has its own scale: the lines show the course of its traffic and cannot be
    // compared in height between rows.
    const ValueScale scale =
        ScaleFor(std::max(Peak(network.daily_in), Peak(network.daily_out)), 1);
    // A viewBox of width 0 would switch off the drawing, so an empty series still counts as one
    // day.
    const int64_t days =
        std::max<int64_t>(1, static_cast<int64_t>(network.daily_in.size()));
    return "<svg class=\"spark\" width=\"120\" height=\"28\" viewBox=\"0 0 " +
           Num(days) + " " + Num(scale.top) +
           "\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"Daily "
           "traffic of network " +
           HtmlText(network.id) + ": at most " + Num(Peak(network.daily_in)) +
           " in and " + Num(Peak(network.daily_out)) +
           " out a day\"><polyline class=\"spark-in\" "
           "vector-effect=\"non-scaling-stroke\" points=\"" +
           StepPoints(network.daily_in, scale.top) +
           "\"></polyline><polyline class=\"spark-out\" "
           "vector-effect=\"non-scaling-stroke\" points=\"" +
           StepPoints(network.daily_out, scale.top) + "\"></polyline></svg>";
  }

  void NetworksSection() {
    out_ +=
        "<section id=\"networks\">\n<h2>Networks</h2>\n<p class=\"note\">"
        "Messages in and out per network; the line shows each day, in "
        "(blue) and out (orange).</p>\n";
    if (model_.networks.empty()) {
      out_ += "<p class=\"note\">No traffic in this range.</p>\n";
    }
    TableStart("networks-table", "Messages in and out per network");
    out_ += "<thead><tr>";
    Heading("Network", false);
    Heading("Name", false);
    Heading("In", true);
    Heading("Out", true);
    // This heading has no data-type, so the script does not make the column of drawings sortable.
    out_ += "<th scope=\"col\">Daily</th></tr></thead>\n<tbody>\n";
    for (const NetworkTraffic& network : model_.networks) {
      out_ += "<tr><td>" + NetworkHtml(network.id) +
              "</td><td class=\"name\">" +
              (network.name.empty()
                   ? std::string()
                   : HtmlText(platform::Cp437NameToUtf8(network.name))) +
              "</td>";
      NumberCell(network.in);
      NumberCell(network.out);
      out_ += "<td>" + Sparkline(network) + "</td></tr>\n";
    }
    out_ += "</tbody>\n<tfoot><tr><td>Total</td><td></td>";
    // These are the totals of the whole board from the model, not the sum of the rows above.
    NumberCell(model_.total_in);
    NumberCell(model_.total_out);
    out_ += "<td></td></tr></tfoot>\n</table></div>\n";
    // Without networks this table would have nothing but its column of days.
    if (!model_.networks.empty()) NetworkDays();
    out_ += "</section>\n";
  }

  // The numbers behind the sparklines: one row per day, an in and an out
  // column per network.
  void NetworkDays() {
    out_ += "<details>\n<summary>Numbers per day and network</summary>\n";
    TableStart("network-days-table", "Messages in and out per day and network");
    out_ += "<thead><tr>";
    Heading("Day", false);
    for (const NetworkTraffic& network : model_.networks) {
      // Two headings per network, in the order in which the loop below writes its two cells; the
      // loops must go over the same list or the columns no longer match. The id is escaped here
      // because Heading does not do it.
      Heading(HtmlText(network.id) + " in", true);
      Heading(HtmlText(network.id) + " out", true);
    }
    out_ += "</tr></thead>\n<tbody>\n";
    for (size_t i = 0; i < Days(); ++i) {
      DayRowStart(i);
      for (const NetworkTraffic& network : model_.networks) {
        // A network's series may be shorter than the page's; the days it lacks count as 0.
        NumberCell(i < network.daily_in.size() ? network.daily_in[i] : 0);
        NumberCell(i < network.daily_out.size() ? network.daily_out[i] : 0);
      }
      out_ += "</tr>\n";
    }
    out_ += "</tbody>\n</table></div>\n</details>\n";
  }

  // Having no default lets a compiler warn about a kind without a case. The empty word after the
  // switch is for a value that matches none of them.
  static std::string_view KindWord(Kind kind) {
    switch (kind) {
      case Kind::Areas:
        return "Area";
      case Kind::Sources:
        return "Source";
      case Kind::Destinations:
        return "Destination";
    }
    return "";
  }

  void QuietSection() {
    const DayRange range = model_.range;
    // Rounded down, so the middle day of an odd range belongs to the second half. For 30 days and
    // 14 quiet ones, the first half is the first 15 days and the quiet stretch the last 14, with
    // one day between them.
    const int64_t half = range.Days() / 2;
    out_ +=
        "<section id=\"quiet\">\n<h2>Gone quiet</h2>\n<p class=\"note\">Echo "
        "areas and nodes with traffic in the first half of the range";
    // A range of one day has an empty first half, whose last day would lie before its first, so no
    // dates are given.
    if (half > 0) {
      out_ += " (" + RangeText({range.first, range.first + half - 1}) + ")";
    }
    out_ += " and none in the last " + Num(model_.quiet_days) + " days";
    // If more quiet days are asked for than the range holds, the date would fall before the range,
    // so it is left out.
    if (model_.quiet_days <= range.Days()) {
      out_ += " (since <time>" + IsoDate(range.last - model_.quiet_days + 1) +
              "</time>)";
    }
    out_ += ".</p>\n";
    // The first half and the quiet days must not overlap, or traffic could count for both. With 14
    // quiet days, 26 days are too few (13 + 14 = 27) and 27 are enough (13 + 14 = 27), which is
    // the 2 * 14 - 1 of the message.
    if (half + model_.quiet_days > range.Days()) {
      out_ +=
          "<p class=\"note\" id=\"quiet-none\">The range is too short "
          "to tell: it needs at least " +
          Num(2 * model_.quiet_days - 1) + " days.</p>\n";
    } else if (model_.gone_quiet.empty()) {
      out_ += "<p class=\"note\" id=\"quiet-none\">None.</p>\n";
    }
    // Depends on the list alone and not on the notes above, so names the model gives are shown for
    // any length of range.
    if (!model_.gone_quiet.empty()) QuietTable();
    if (model_.quiet_left_out > 0) {
      out_ += "<p class=\"note\">And " +
              Num(static_cast<int64_t>(model_.quiet_left_out)) +
              " more with less traffic in the first half.</p>\n";
    }
    out_ += "</section>\n";
  }

  void QuietTable() {
    TableStart("quiet-table", "Gone quiet");
    out_ += "<thead><tr>";
    Heading("Kind", false);
    Heading("Name", false);
    Heading("Network", false);
    Heading("First half", true);
    // Like the days of the other tables, these dates sort correctly as text.
    Heading("Last seen", false);
    out_ += "</tr></thead>\n<tbody>\n";
    for (const QuietName& quiet : model_.gone_quiet) {
      out_ += "<tr><td>" + std::string(KindWord(quiet.kind)) +
              "</td><td class=\"name\">" + NameHtml(quiet.name) + "</td><td>" +
              NetworkHtml(quiet.network) + "</td>";
      NumberCell(quiet.earlier);
      out_ += "<td><time>" + IsoDate(quiet.last_day) + "</time></td></tr>\n";
    }
    out_ += "</tbody>\n</table></div>\n";
  }

  // The script comes at the very end because it looks up the headings as soon as it runs, and by
  // then the tables exist. It is added unescaped, so its source must never contain a closing
  // script tag.
  void Footer() {
    out_ += "<footer>\n<p>Made by zorvikan " + HtmlText(model_.version) +
            " on " + HtmlText(model_.made) +
            " from the board's statistics files. Click a column heading to "
            "sort a table.</p>\n</footer>\n<script>" +
            kScript + "</script>\n</body>\n</html>\n";
  }

  const DashboardModel& model_;
  std::vector<std::string> dates_;  // by day of the range
  std::string out_;
};

// Writes one code point as UTF-8. The first byte's high bits tell the length, and each byte after
// it carries six more bits behind the mark 10. The point itself is not checked, so callers must
// not pass surrogates or values past U+10FFFF.
void AppendCodePoint(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    // U+2026, for example, becomes E2 80 A6: 2 from its top four bits, then 00 and 26 from its two
    // groups of six.
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

// Escapes for element text and for quoted attribute values alike, as both kinds of quotes are
// covered. Going byte by byte is right for UTF-8, since the bytes of longer characters are all
// 0x80 or above and match no case. Text must pass through once only: a second time would turn
// "&amp;" into "&amp;amp;" and show the reference itself.
std::string HtmlText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      // The slash and the colon are replaced too, so an address inside a name does not stand
      // literally in the source of the page, though it reads the same in the browser.
      case '/':
        out += "&#47;";
        break;
      case ':':
        out += "&#58;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string SanitizeUtf8(std::string_view bytes) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // Stays 0 for a byte that cannot begin a character: a stray continuation byte, C0, C1, or F5
    // and above. C0 and C1 could start only overlong forms, which is why the later check for those
    // looks at lengths 3 and 4 alone.
    size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
      length = 1;
      point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07;
    }
    // Also false for a sequence that the end of the text cuts off, and as the loop runs only while
    // this holds, it does not read past the end.
    bool whole = length > 0 && at + length <= bytes.size();
    for (size_t i = 1; whole && i < length; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) whole = false;
      point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and points past U+10FFFF are not text.
    if (whole && ((length == 3 && point < 0x800) ||
                  (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
                  (point >= 0xD800 && point <= 0xDFFF))) {
      // E0 80 AF, for example, is an overlong "/" (0x2F), and ED A0 80 is the surrogate D800.
      whole = false;
    }
    if (!whole) {
      AppendCodePoint(out, kReplacement);
      // Just one byte is skipped, so a good character right after a broken start is kept: C3 41
      // gives one replacement and then "A". The three bytes of a surrogate give three
      // replacements.
      ++at;
      continue;
    }
    // Tabs and line breaks count as control characters here as well. The character was read whole,
    // so it gives a single replacement even when it took two bytes.
    const bool control = point < 0x20 || (point >= 0x7F && point < 0xA0);
    AppendCodePoint(out, control ? kReplacement : point);
    at += length;
  }
  return out;
}

std::string RenderDashboardPage(const DashboardModel& model) {
  // The Page lasts only for this call, so its reference to the model stays valid and its text can
  // be moved out.
  return Page(model).Render();
}

}  // namespace zorvikan::reports
