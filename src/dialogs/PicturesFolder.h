// The user's pictures folder, where a chooser of pictures starts when the
// settings name no folder of pictures yet.
#pragma once

#include <string>

namespace nimbolo {

// The folder the desktop's user-dirs.dirs names for pictures
// (XDG_PICTURES_DIR, as `xdg-user-dir PICTURES` reads it) when it exists, else
// ~/Pictures when that exists, else the home folder; with a trailing '/'.
std::string UserPicturesFolder();

} // namespace nimbolo
