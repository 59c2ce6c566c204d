// The page template of the web player, embedded in the program at build time (empty in a
// build without emscripten). Its marker <!--textstage:data--> is where a page's data goes.
#pragma once

#include <string_view>

namespace hosts {

inline constexpr std::string_view kPageDataMarker = "<!--textstage:data-->";

std::string_view WebPageTemplate();

}  // namespace hosts
