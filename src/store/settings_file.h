// The settings file "devezazo.pref": the tool window's position, grade level and four options,
// read when the window opens and written when it closes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace sorane {

// What the settings file holds, one field per line in this order.
struct WindowSettings {
  int32_t left = 0;        // left edge of the window's frame on the screen, in pixels
  int32_t top = 0;         // top edge of the window's frame on the screen, in pixels
  int32_t grade = 0;       // selected index of the grade popup, 0..8 (Grade::index())
  bool kana = false;       // cbkana
  bool alpha = false;      // cbalpha
  bool overwrite = false;  // cbruby
  bool mono = false;       // cbmono

  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

inline constexpr const char* kSettingsFileName = "devezazo.pref";
// Lowest left and top positions a read applies; a write keeps whatever the window reports.
inline constexpr int32_t kMinLeft = 10;
inline constexpr int32_t kMinTop = 40;

// Turns the file's text into settings as they are applied at open: a missing line or one that
// is not a whole decimal integer reads as 0, positions are raised to kMinLeft and kMinTop, an
// index outside the popup reads as 0, and only a line that is exactly "1" reads as on. Lines
// may end in "\n" or "\r\n".
WindowSettings ParseSettings(const std::string& contents);

// The file's text: seven lines, each ended by "\n", numbers in decimal, options "1" or "0".
std::string FormatSettings(const WindowSettings& settings);

// Reads and parses the file; nothing when it does not exist. A FIFO or a device in its place
// is not opened, and a file over kMaxPreferenceBytes is refused: a failure that says why.
Result<std::optional<WindowSettings>> ReadSettingsFile(const std::filesystem::path& path);

// Replaces the file atomically (WritePreferenceFile). On failure the old file is untouched, and
// the failure says why.
Result<void> WriteSettingsFile(const std::filesystem::path& path, const WindowSettings& settings);

}  // namespace sorane
