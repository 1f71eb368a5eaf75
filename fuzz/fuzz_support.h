// What the fuzz targets share: the check that stops a run, and the reading of an input made of
// NUL-separated pieces into a bridge's item number and lists.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace sorane::fuzz {

// Stops the run (a finding) when `ok` is false, saying which check of which file failed.
inline void Check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s:%d\n", file, line);
  std::abort();
}

// The first `count` NUL-separated pieces of `input`; missing ones are empty, and the last takes
// the rest, NULs and all.
inline std::vector<std::string> SplitAtNul(std::string_view input, size_t count) {
  std::vector<std::string> pieces;
  size_t from = 0;
  while (pieces.size() + 1 < count) {
    const size_t nul = input.find('\0', from);
    if (nul == std::string_view::npos) break;
    pieces.emplace_back(input.substr(from, nul - from));
    from = nul + 1;
  }
  pieces.emplace_back(input.substr(from));
  pieces.resize(count);
  return pieces;
}

// The item a piece names: its number when it is one of up to three digits, else 1.
inline int32_t ItemNumber(const std::string& piece) {
  if (!piece.empty() && piece.size() < 4 &&
      piece.find_first_not_of("0123456789") == std::string::npos) {
    return std::stoi(piece);
  }
  return 1;
}

// A package target's input: the first byte even, the rest is the package itself (item 1, no
// lists); odd, the rest is a part, the item and the five lists, NUL-separated, and `wrap` makes
// the package that holds the part. Pitfall: `size` must not be 0.
struct PackageInput {
  std::string package;
  std::vector<std::string> pieces;  // the part, the item, then the lists
};
template <class Wrap>
PackageInput ReadPackageInput(const uint8_t* data, size_t size, Wrap&& wrap) {
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) return {std::string(input), {"", "1", "", "", "", "", ""}};
  PackageInput read;
  read.pieces = SplitAtNul(input, 7);
  read.package = wrap(read.pieces[0]);
  return read;
}

// The texts of every item of `bridge` (a Bridge), in order.
template <class AnyBridge>
std::vector<std::string> Items(AnyBridge& bridge) {
  std::vector<std::string> items;
  const int32_t count = bridge.getselectclass();
  for (int32_t i = 1; i <= count; ++i) items.push_back(bridge.getselectcontents(i));
  return items;
}

}  // namespace sorane::fuzz
