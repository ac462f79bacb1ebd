// The elements of one name directly under a node, in document order, for tests that read
// the XML and HTML the virtual board writes (JUnit reports, report pages).
#pragma once

#include <pugixml.hpp>

#include <vector>

inline std::vector<pugi::xml_node> xml_children(const pugi::xml_node &node, const char *name)
{
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child : node.children(name))
        found.push_back(child);
    return found;
}
