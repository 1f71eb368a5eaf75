/*
 * Picks a folder from environment variables, looked up afresh on each call, with an empty value
 * treated as unset.
 */
#include "store/prefs_folder.h"

#include <cstdlib>

namespace sorane {
namespace {

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path PreferencesFolder() {
  if (const char* dir = NonEmptyEnv("SORANE_PREFS_DIR")) return dir;
  const char* home = NonEmptyEnv("HOME");
  // Without HOME the fallback is relative to the working directory.
  const std::filesystem::path home_path = home ? home : ".";
#ifdef __APPLE__
  return home_path / "Library" / "Preferences";
#else
  if (const char* config = NonEmptyEnv("XDG_CONFIG_HOME")) return config;
  return home_path / ".config";
#endif
}

}  // namespace sorane
