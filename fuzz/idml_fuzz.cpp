// The IDML bridge on arbitrary input: the package reader (zip, mimetype, designmap, limits)
// and the story reader, then setruby with arbitrary lists. A package is opened or refused
// with a BridgeError, never anything else; an opened one is written back byte for byte; a
// refused hand-over changes nothing; an accepted one gives a package that opens again with
// the same items, the same text in every story, and writes itself back unchanged.
//
// Input: a first byte, then either (even) the bytes of a package, or (odd) a story file,
// the item number and the five lists, separated by NUL bytes, which the target puts into a
// package of its own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/idml_bridge.h"
#include "bridge/idml_testing.h"
#include "bridge/lists_recorder.h"
#include "bridge/ruby_lists_testing.h"
#include "fuzz_support.h"

namespace {

using sorane::fuzz::Check;
using sorane::fuzz::Items;

// Every story's Content text, or empty when the independent reader cannot parse one.
std::vector<std::string> Texts(const std::string& package) {
  std::vector<std::string> texts;
  sorane::IdmlPackage archive(package);
  for (const std::string& name : archive.names()) {
    if (name.rfind("Stories/", 0) != 0) continue;
    try {
      texts.push_back(sorane::ConcatenatedContent(archive.Read(name)));
    } catch (const std::exception&) {
      return {};
    }
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const sorane::fuzz::PackageInput in = sorane::fuzz::ReadPackageInput(
      data, size, [](const std::string& part) {
        return sorane::MakeTestPackage({{"u1", part}});
      });
  const std::string& package = in.package;
  const std::vector<std::string>& pieces = in.pieces;

  sorane::IdmlBridge bridge;
  try {
    bridge.Open(package);
  } catch (const sorane::BridgeError&) {
    return 0;
  }
  Check(bridge.Package() == package);
  const std::vector<std::string> items = Items(bridge);

  const int32_t item = sorane::fuzz::ItemNumber(pieces[1]);
  sorane::ListsRecorder recorded(bridge);
  try {
    SetRubyFromLists(recorded, item, pieces[2], pieces[3], pieces[4], pieces[5], pieces[6]);
  } catch (const sorane::BridgeError&) {
    Check(bridge.Package() == package);
    Check(recorded.record().empty());
    return 0;
  }
  Check(std::count(recorded.record().begin(), recorded.record().end(), '\n') == 1);
  const std::string written = bridge.Package();
  if (pieces[4].find_first_not_of(',') == std::string::npos) Check(written == package);
  sorane::IdmlBridge reread;
  reread.Open(written);
  Check(Items(reread) == items);
  Check(reread.Package() == written);
  const std::vector<std::string> before = Texts(package);
  if (!before.empty()) Check(Texts(written) == before);
  return 0;
}
