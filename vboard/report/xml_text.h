// Console bytes as text an XML document can hold, for the reports written through pugixml
// (JUnit, the run's page): the markup is pugixml's to escape, the characters are ours.
#pragma once

#include <string>

namespace vboard {

// `bytes` as UTF-8: above 0x7F as the characters U+0080 to U+00FF, as the JSON report has
// them; the control bytes as their Unicode control pictures (U+2400 to U+241F), since XML
// 1.0 cannot hold most of them even as references, except the tab and, with
// `keep_line_breaks`, the line feed and carriage return. (A parser reads a kept CR LF as
// LF: XML's rule for line ends.)
std::string xml_text(const std::string &bytes, bool keep_line_breaks);

} // namespace vboard
