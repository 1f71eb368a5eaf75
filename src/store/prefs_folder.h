// Where the tool keeps its two small files.
#pragma once

#include <filesystem>

namespace sorane {

// The user's preferences folder: $SORANE_PREFS_DIR when set and not empty; else
// ~/Library/Preferences on macOS; else $XDG_CONFIG_HOME, else ~/.config. The folder is not
// created here.
std::filesystem::path PreferencesFolder();

}  // namespace sorane
