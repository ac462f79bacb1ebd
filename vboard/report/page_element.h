// Building an HTML page as a pugixml tree: the run's page (--html) and a campaign's page
// add their elements the same way.
#pragma once

#include <pugixml.hpp>

#include <string>

namespace vboard {

// Appends <name class="cls">text</name> to `parent` (no text, no class when empty).
inline pugi::xml_node element(pugi::xml_node parent, const char *name, const std::string &text = {},
                              const char *cls = nullptr)
{
    pugi::xml_node node = parent.append_child(name);
    if (!text.empty())
        node.text().set(text.c_str());
    if (cls)
        node.append_attribute("class") = cls;
    return node;
}

// An attribute from a std::string; pugixml's own assignment takes a C string.
inline void attribute(pugi::xml_node node, const char *name, const std::string &value)
{
    node.append_attribute(name) = value.c_str();
}

} // namespace vboard
