// The Word bridge on arbitrary input: the package reader (zip, content types, relationships,
// limits), the part walker and the ruby writer, then setruby with arbitrary lists. A package is
// opened or refused with a BridgeError, never anything else; an opened one is written back byte
// for byte; a refused hand-over changes nothing; an accepted one gives a package that opens
// again with the same items, the same ruby the bridge said it set (item by item), the same text
// in every part (read apart from the bridge, with pugixml), and writes itself back unchanged.
//
// Input: a first byte, then either (even) the bytes of a package, or (odd) a document part
// (word/document.xml), the item number and the five lists, separated by NUL bytes, which the
// target puts into a package of its own.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/docx_bridge.h"
#include "bridge/docx_testing.h"
#include "bridge/ruby_lists_testing.h"
#include "fuzz_support.h"

namespace {

using sorane::fuzz::Check;
using sorane::fuzz::Items;

// The text of every part that is XML, as pugixml reads it; empty when it reads one not.
std::map<std::string, std::string> Texts(const std::string& package) {
  std::map<std::string, std::string> texts;
  for (const auto& [name, contents] : sorane::PackageEntries(package)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".xml") continue;
    try {
      texts[name] = sorane::WordText(contents);
    } catch (const std::exception&) {
      return {};
    }
  }
  return texts;
}

bool SameRuby(const sorane::NotatedLine& a, const sorane::NotatedLine& b) {
  return a.text == b.text && a.rubies == b.rubies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const sorane::fuzz::PackageInput in = sorane::fuzz::ReadPackageInput(
      data, size, [](const std::string& part) {
        sorane::TestDocx docx;
        docx.document = part;
        return sorane::MakeTestDocx(docx);
      });
  const std::string& package = in.package;
  const std::vector<std::string>& pieces = in.pieces;

  sorane::DocxBridge bridge;
  try {
    bridge.Open(package);
  } catch (const sorane::BridgeError&) {
    return 0;
  }
  Check(bridge.Package() == package);
  const std::vector<std::string> items = Items(bridge);

  const int32_t item = sorane::fuzz::ItemNumber(pieces[1]);
  try {
    SetRubyFromLists(bridge, item, pieces[2], pieces[3], pieces[4], pieces[5], pieces[6]);
  } catch (const sorane::BridgeError&) {
    Check(bridge.Package() == package);
    return 0;
  }
  const std::string written = bridge.Package();
  if (pieces[4].find_first_not_of(',') == std::string::npos) Check(written == package);
  sorane::DocxBridge reread;
  reread.Open(written);
  Check(Items(reread) == items);
  Check(reread.Package() == written);
  for (int32_t k = 1; k <= static_cast<int32_t>(items.size()); ++k) {
    Check(SameRuby(reread.ItemRuby(k), bridge.ItemRuby(k)));
  }
  const std::map<std::string, std::string> before = Texts(package);
  if (!before.empty()) Check(Texts(written) == before);
  return 0;
}
