// The EPUB bridge on arbitrary input: the publication reader (zip, mimetype, container, package
// document, spine) and the XHTML content document walker, then setruby with arbitrary lists. A
// publication is opened or refused with a BridgeError, never anything else; an opened one is
// written back byte for byte; a refused hand-over changes nothing; an accepted one gives a
// publication that opens again with the same items, the ruby the bridge said it set where it
// said, the same text a reader shows, and that writes itself back unchanged.
//
// Input: a first byte, then either (even) the bytes of a publication, or (odd) a content
// document, the item number and the five lists, separated by NUL bytes, which the target puts
// into a publication of its own.
#include <algorithm>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/epub_bridge.h"
#include "bridge/epub_testing.h"
#include "bridge/epub_xhtml_model.h"
#include "bridge/ruby_lists_testing.h"
#include "fuzz_support.h"

namespace {

using sorane::fuzz::Check;
using sorane::fuzz::Items;

// The rubies of every item, readings with their white space collapsed as a reader reads them.
std::vector<sorane::NotatedLine> Rubies(const sorane::EpubBridge& bridge, size_t count) {
  std::vector<sorane::NotatedLine> out;
  for (size_t item = 1; item <= count; ++item) {
    sorane::NotatedLine line = bridge.ItemRuby(static_cast<int32_t>(item));
    for (sorane::NotatedRuby& ruby : line.rubies) {
      std::u32string collapsed;
      bool space = false;
      for (const char32_t c : ruby.reading) {
        if (sorane::epub::IsXmlSpace(c)) {
          space = !collapsed.empty();
          continue;
        }
        if (space) collapsed.push_back(U' ');
        space = false;
        collapsed.push_back(c);
      }
      ruby.reading = collapsed;
    }
    out.push_back(std::move(line));
  }
  return out;
}

// The text pugixml finds in each content document outside rt, rtc and rp (an rtc's own text is
// an annotation too), or nothing when it cannot parse one: what a reader shows apart from the
// readings.
std::vector<std::string> ShownTexts(const sorane::EpubBridge& bridge, const std::string& package) {
  sorane::EpubPackage archive(package);
  std::vector<std::string> texts;
  for (const std::string& name : bridge.DocumentNames()) {
    const std::string xhtml = archive.Read(name);
    pugi::xml_document document;
    if (!document.load_buffer(xhtml.data(), xhtml.size(),
                              pugi::parse_default | pugi::parse_ws_pcdata)) {
      return {};
    }
    struct Walker : pugi::xml_tree_walker {
      std::string text;
      bool for_each(pugi::xml_node& node) override {
        for (pugi::xml_node up = node.parent(); up; up = up.parent()) {
          const std::string_view name = up.name();
          const std::string_view local = name.substr(name.find(':') + 1);
          if (local == "rt" || local == "rp" || local == "rtc") return true;
        }
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
          text += node.value();
        }
        return true;
      }
    } walker;
    document.traverse(walker);
    texts.push_back(std::move(walker.text));
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const sorane::fuzz::PackageInput in = sorane::fuzz::ReadPackageInput(
      data, size, [](const std::string& part) {
        return sorane::MakeTestEpub({{"本文.xhtml", part}});
      });
  const std::string& package = in.package;
  const std::vector<std::string>& pieces = in.pieces;

  sorane::EpubBridge bridge;
  try {
    bridge.Open(package);
  } catch (const sorane::BridgeError&) {
    return 0;
  }
  Check(bridge.Package() == package);
  const std::vector<std::string> items = Items(bridge);
  for (size_t k = 0; k < items.size(); ++k) {
    Check(bridge.ItemRuby(static_cast<int32_t>(k + 1)).text == sorane::ToU32(items[k]));
  }

  const int32_t item = sorane::fuzz::ItemNumber(pieces[1]);
  try {
    SetRubyFromLists(bridge, item, pieces[2], pieces[3], pieces[4], pieces[5], pieces[6]);
  } catch (const sorane::BridgeError&) {
    Check(!bridge.changed());
    Check(bridge.Package() == package);
    return 0;
  }
  const std::string written = bridge.Package();
  Check(written == package || bridge.changed());
  if (pieces[4].find_first_not_of(',') == std::string::npos) Check(written == package);
  sorane::EpubBridge reread;
  reread.Open(written);
  Check(Items(reread) == items);
  const std::vector<sorane::NotatedLine> said = Rubies(bridge, items.size());
  const std::vector<sorane::NotatedLine> found = Rubies(reread, items.size());
  for (size_t k = 0; k < items.size(); ++k) Check(said[k].rubies == found[k].rubies);
  Check(reread.Package() == written);
  const std::vector<std::string> before = ShownTexts(bridge, package);
  if (!before.empty()) Check(ShownTexts(reread, written) == before);
  return 0;
}
