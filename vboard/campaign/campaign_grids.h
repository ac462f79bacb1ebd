// The grids of a campaign's page: each test as a grid over the varied values, a cell per
// run with its verdict's letter and its cause's number, under a legend and the axes.
#pragma once

#include "campaign/campaign_page_data.h"

#include <pugixml.hpp>

namespace vboard::campaign {

void grids_section(pugi::xml_node body, const PageData &d);

} // namespace vboard::campaign
