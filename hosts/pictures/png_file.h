// Screen pictures as PNG files (libpng): a 4-bit palette picture of the 16 VGA colours,
// with no time stamp or other changing chunk, so the same screen gives the same bytes.
#pragma once

#include <string>

#include "hosts/pictures/screen_picture.h"

namespace hosts {

// The PNG file of `picture`. False and `error` when libpng refuses.
bool EncodePng(const ScreenPicture& picture, std::string& bytes, std::string& error);

}  // namespace hosts
