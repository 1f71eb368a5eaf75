// Where the tool keeps its files: the settings, the daily count and the user's reading
// dictionary in the preferences folder, and the copies that undo needs in the state folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "store/daily_quota.h"

namespace sorane {

// The user's preferences folder: $SORANE_PREFS_DIR when set and not empty; else
// ~/Library/Preferences on macOS; else $XDG_CONFIG_HOME/sorane, else ~/.config/sorane (a
// relative $XDG_CONFIG_HOME is ignored, as the XDG rules say). The folder is not created here.
std::filesystem::path PreferencesFolder();

// The folder the files lived in before they had a folder of their own: $XDG_CONFIG_HOME, else
// ~/.config, on Linux; none on macOS (the files stay in ~/Library/Preferences) or when
// $SORANE_PREFS_DIR names the folder.
std::optional<std::filesystem::path> OldPreferencesFolder();

// The folder of what the tool keeps between runs that is no setting (the document copies of
// undo): $SORANE_PREFS_DIR/state when that is set; else ~/Library/Application Support/sorane
// on macOS; else $XDG_STATE_HOME/sorane, else ~/.local/state/sorane. Not created here.
std::filesystem::path StateFolder();

// The names MovePreferences moves: the settings file, the counter file with its lock file,
// and the user's reading dictionary.
std::vector<std::string> PreferenceFileNames();

// Moves the tool's files from `old_folder` into `folder`, creating `folder` when there is
// something to move; does nothing, and creates nothing, when `old_folder` holds none of them.
// Each file is renamed (copied, its time kept, then removed, across file systems), so that a
// run stopped halfway leaves every file whole in one place or the other, and the next run
// moves the rest. A file found in both places is merged so that nothing is lost: the counts of
// today are added up (an old one from another day counts nothing), the newer settings file
// wins, and a reading dictionary that differs from the one already moved stays where it is.
// Runs under the counter's lock in both folders, so that two runs starting at once move each
// file once, and no count saved meanwhile is overwritten. The result lists what the user
// should hear of (a dictionary left in the old folder), one line each; a failure says which
// file could not be moved, the others moved or left as they were.
Result<std::vector<std::string>> MovePreferences(const std::filesystem::path& old_folder,
                                                 const std::filesystem::path& folder,
                                                 const Clock& clock);

// MovePreferences from OldPreferencesFolder() into PreferencesFolder(), where there is an old
// folder; what each front end does once as it starts, before it reads any of the files.
Result<std::vector<std::string>> MoveOldPreferences(const Clock& clock);

}  // namespace sorane
