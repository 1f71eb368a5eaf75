#include "store/settings_file.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "reading/grade.h"
#include "store/atomic_file.h"

namespace sorane {
namespace {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The whole line as a decimal integer; anything else, out-of-range values included, is 0.
int32_t WholeInteger(std::string_view line) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  return error == std::errc() && end == line.data() + line.size() ? value : 0;
}

}  // namespace

WindowSettings ParseSettings(const std::string& contents) {
  const std::vector<std::string_view> lines = SplitLines(contents);
  auto line = [&lines](size_t index) {
    return index < lines.size() ? lines[index] : std::string_view();
  };
  WindowSettings settings;
  settings.left = std::max(WholeInteger(line(0)), kMinLeft);
  settings.top = std::max(WholeInteger(line(1)), kMinTop);
  const int32_t grade = WholeInteger(line(2));
  settings.grade = Grade::FromIndex(grade).value_or(Grade()).index();
  settings.kana = line(3) == "1";
  settings.alpha = line(4) == "1";
  settings.overwrite = line(5) == "1";
  settings.mono = line(6) == "1";
  return settings;
}

std::string FormatSettings(const WindowSettings& settings) {
  std::string text;
  for (const int32_t number : {settings.left, settings.top, settings.grade}) {
    text += std::to_string(number) + "\n";
  }
  for (const bool option : {settings.kana, settings.alpha, settings.overwrite, settings.mono}) {
    text += option ? "1\n" : "0\n";
  }
  return text;
}

Result<std::optional<WindowSettings>> ReadSettingsFile(const std::filesystem::path& path) {
  const Result<std::optional<RegularFile>> read = ReadPreferenceFile(path);
  if (!read) return Failure{read.description()};
  if (!*read) return std::optional<WindowSettings>();
  return std::optional<WindowSettings>(ParseSettings((*read)->contents));
}

Result<void> WriteSettingsFile(const std::filesystem::path& path, const WindowSettings& settings) {
  return WritePreferenceFile(path, FormatSettings(settings));
}

}  // namespace sorane
