// The OpenDocument text bridge on arbitrary input: the package and flat-document readers, the
// part walker, then setruby with arbitrary lists. A document is opened or refused with a
// BridgeError, never anything else; an opened one is written back byte for byte; a refused
// hand-over changes nothing; an accepted one gives a document that opens again with the same
// items and writes itself back unchanged, and whose text outside ruby readings, read by another
// XML reader, is the text it had.
//
// Input: a first byte, then either (even) the bytes of a document, a package or a flat one, or
// (odd) a content.xml, the item number and the five lists, separated by NUL bytes, which the
// target puts into a package of its own.
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/lists_recorder.h"
#include "bridge/odt_bridge.h"
#include "bridge/odt_testing.h"
#include "bridge/ruby_lists_testing.h"
#include "fuzz_support.h"

namespace {

using sorane::fuzz::Check;
using sorane::fuzz::Items;

// The character data of an XML part, less what ruby readings and the frames of rubies hold
// (anything whose element is named *:ruby-text, and text right inside *:ruby). Empty with
// `ok` false when pugixml cannot parse it.
std::string TextOutsideReadings(const std::string& xml, bool& ok) {
  pugi::xml_document document;
  ok = static_cast<bool>(document.load_buffer(xml.data(), xml.size(),
                                              pugi::parse_default | pugi::parse_ws_pcdata,
                                              pugi::encoding_utf8));
  if (!ok) return {};
  struct Walker : pugi::xml_tree_walker {
    std::string text;
    static bool Named(pugi::xml_node node, std::string_view local) {
      const std::string_view name = node.name();
      const size_t colon = name.find(':');
      return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == local;
    }
    bool for_each(pugi::xml_node& node) override {
      if (node.type() != pugi::node_pcdata && node.type() != pugi::node_cdata) return true;
      if (Named(node.parent(), "ruby")) return true;
      for (pugi::xml_node up = node.parent(); up; up = up.parent()) {
        if (Named(up, "ruby-text")) return true;
      }
      text += node.value();
      return true;
    }
  } walker;
  document.traverse(walker);
  return walker.text;
}

// The parts the bridge reads, as they are in a document's bytes.
std::vector<std::string> Parts(const std::string& document) {
  if (!sorane::LooksLikePackage(document)) return {document};
  sorane::ZipPackage package(document);
  std::vector<std::string> parts{package.Read("content.xml")};
  if (package.Has("styles.xml")) parts.push_back(package.Read("styles.xml"));
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const sorane::fuzz::PackageInput in = sorane::fuzz::ReadPackageInput(
      data, size, [](const std::string& part) {
        return sorane::WriteTestZip(sorane::TestOdtEntries(
            part, sorane::TestStylesXml("<style:header><text:p>頭</text:p></style:header>")));
      });
  const std::string& document = in.package;
  const std::vector<std::string>& pieces = in.pieces;

  sorane::OdtBridge bridge;
  try {
    bridge.Open(document);
  } catch (const sorane::BridgeError&) {
    return 0;
  }
  Check(bridge.Package() == document);
  const std::vector<std::string> items = Items(bridge);

  const int32_t item = sorane::fuzz::ItemNumber(pieces[1]);
  sorane::ListsRecorder recorded(bridge);
  try {
    SetRubyFromLists(recorded, item, pieces[2], pieces[3], pieces[4], pieces[5], pieces[6]);
  } catch (const sorane::BridgeError&) {
    Check(bridge.Package() == document);
    Check(!bridge.changed());
    return 0;
  }
  const std::string written = bridge.Package();
  if (pieces[4].find_first_not_of(',') == std::string::npos) Check(written == document);
  sorane::OdtBridge reread;
  reread.Open(written);
  Check(Items(reread) == items);
  Check(reread.Package() == written);
  const std::vector<std::string> before = Parts(document);
  const std::vector<std::string> after = Parts(written);
  Check(before.size() == after.size());
  for (size_t k = 0; k < before.size(); ++k) {
    bool parsed_before = false, parsed_after = false;
    const std::string text = TextOutsideReadings(before[k], parsed_before);
    const std::string text_after = TextOutsideReadings(after[k], parsed_after);
    if (parsed_before) Check(parsed_after && text_after == text);
  }
  return 0;
}
