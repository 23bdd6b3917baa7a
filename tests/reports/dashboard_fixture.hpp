// A dashboard of 30 days (15 February to 15 March 2024, over the leap day)
// with days without traffic, two networks, a code page 437 name, a blank
// name, and names that look like markup, entities and a URL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "reports/dashboard_model.hpp"
#include "reports/day_range.hpp"

namespace zorvikan::testing {

inline constexpr char kScriptName[] = "<script>alert(1)</script>";
inline constexpr char kImageName[] = "<img src=x onerror=alert(2)>";
inline constexpr char kQuotedName[] = "A&B \"q\" 'x'";
inline constexpr char kUrlName[] = "http://evil.example/a";

inline int64_t Sum(const std::vector<int64_t>& values) {
  return std::accumulate(values.begin(), values.end(), int64_t{0});
}

// How often `part` stands in `text`, without overlaps: the bars, rows and
// elements of a page.
inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

inline reports::DashboardModel FixtureDashboard() {
  reports::DashboardModel model;
  model.board = "/srv/bbs/vbbs";
  model.made = "2024-03-15 09:00";
  model.version = "1.0.0";
  model.range = {reports::DayNumberOf({2024, 2, 15}),
                 reports::DayNumberOf({2024, 3, 15})};
  model.daily_in = {5,  0, 12, 7, 0, 0,  3, 9, 14, 2, 0, 8, 8,  1, 0,
                    20, 6, 4,  0, 0, 11, 3, 7, 9,  0, 2, 5, 13, 1, 4};
  model.daily_out = {1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 0, 2, 1, 0, 0,
                     5, 0, 1, 0, 0, 2, 0, 1, 3, 0, 0, 1, 2, 0, 1};
  model.total_in = 154;
  model.total_out = 30;
  model.areas = {{{"FIDO_SYSOPS", "4", 60},
                  {kScriptName, "4", 40},
                  {"Caf\x82", "12", 20},
                  {kQuotedName, "4", 14},
                  {kUrlName, "12", 10}},
                 10,
                 154,
                 8};
  model.sources = {
      {{"1:234/5", "4", 100}, {kImageName, "4", 30}, {"", "4", 20}}, 0, 150, 3};
  model.destinations = {
      {{"21:1/100", "4", 18}, {"21:1/101", "12", 12}}, 0, 30, 2};
  // Network 12 takes 3 of a day's messages in on every third day that has
  // them, and every out on days after the 20th.
  reports::NetworkTraffic fido{"4", "FidoNet", 0, 0, {}, {}};
  reports::NetworkTraffic linux{"12", "LinuxNet", 0, 0, {}, {}};
  for (size_t i = 0; i < model.daily_in.size(); ++i) {
    const int64_t in_12 =
        i % 3 == 0 ? std::min<int64_t>(3, model.daily_in[i]) : 0;
    const int64_t out_12 = i > 20 ? model.daily_out[i] : 0;
    linux.daily_in.push_back(in_12);
    linux.daily_out.push_back(out_12);
    fido.daily_in.push_back(model.daily_in[i] - in_12);
    fido.daily_out.push_back(model.daily_out[i] - out_12);
  }
  for (reports::NetworkTraffic* network : {&linux, &fido}) {
    network->in = Sum(network->daily_in);
    network->out = Sum(network->daily_out);
  }
  model.networks = {linux, fido};
  model.gone_quiet = {
      {reports::Kind::Areas, "OLD_ECHO", "4", 9, model.range.first + 5},
      {reports::Kind::Sources, "2:250/1", "4", 7, model.range.first + 10}};
  return model;
}

// The names of the busiest echo areas as the page shows them, in order.
inline std::vector<std::string> FixtureAreaNames() {
  return {"FIDO_SYSOPS", kScriptName, "Caf\xC3\xA9", kQuotedName, kUrlName};
}

}  // namespace zorvikan::testing
