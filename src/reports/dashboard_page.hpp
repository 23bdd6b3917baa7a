// The traffic dashboard as one self-contained HTML page: inline SVG charts
// drawn here, the same numbers as plain tables under every chart, a few
// lines of inline script to sort the tables, and nothing loaded from
// anywhere else.
#pragma once

#include <string>
#include <string_view>

#include "reports/dashboard_model.hpp"

namespace zorvikan::reports {

// The whole page, UTF-8. Names from the statistics files are code page 437
// and are converted and escaped; no URL of any kind is written, so that the
// page never makes a request, whether opened from a file or a web server.
std::string RenderDashboardPage(const DashboardModel& model);

// Text escaped for HTML element content and quoted attribute values. Besides
// the five markup characters, "/" and ":" are written as references, so that
// no text from a file can spell a URL in the page's source.
std::string HtmlText(std::string_view utf8);

// A host string (a directory name) as valid UTF-8: bytes that do not form a
// character, and control characters, become U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

}  // namespace zorvikan::reports
