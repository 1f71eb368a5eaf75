// The settings and counter file readers on arbitrary bytes: they never fail, what they read
// is always in range, and what the tool writes reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reading/grade.h"
#include "store/daily_quota.h"
#include "store/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string contents(reinterpret_cast<const char*>(data), size);

  const sorane::WindowSettings settings = sorane::ParseSettings(contents);
  if (settings.left < sorane::kMinLeft || settings.top < sorane::kMinTop ||
      !sorane::Grade::FromIndex(settings.grade)) {
    std::abort();
  }
  if (!(sorane::ParseSettings(sorane::FormatSettings(settings)) == settings)) std::abort();

  const int32_t count = sorane::ParseCount(contents);
  if (sorane::ParseCount(std::to_string(count)) != count) std::abort();
  return 0;
}
