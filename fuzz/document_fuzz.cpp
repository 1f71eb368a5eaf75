// The document bridge on arbitrary bytes: the document reader with its ruby notation, and
// setruby with arbitrary lists. A document is refused exactly when it is not UTF-8; an
// opened one is written back byte for byte; a refused hand-over changes nothing; an accepted
// one leaves a document that reads back to the same item texts.
//
// Input: the document, then the item number and the five lists, separated by NUL bytes.
// Missing pieces are empty.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/document_bridge.h"
#include "bridge/document_renderers.h"
#include "bridge/lists_recorder.h"
#include "bridge/ruby_lists_testing.h"
#include "fuzz_support.h"
#include "reading/text.h"

using sorane::fuzz::Check;
using sorane::fuzz::Items;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> pieces = sorane::fuzz::SplitAtNul(input, 7);
  const std::string& document = pieces[0];

  sorane::DocumentBridge bridge;
  std::string_view body = document;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  try {
    bridge.Open(document);
  } catch (const sorane::BridgeError&) {
    Check(!sorane::IsWellFormedUtf8(body));
    return 0;
  }
  Check(sorane::IsWellFormedUtf8(body));
  Check(bridge.document().Text() == document);
  const std::vector<std::string> items = Items(bridge);

  // Every ruby written with "｜" reads back as the same text.
  sorane::DocumentBridge aozora;
  aozora.Open(sorane::Aozora(bridge.document()));
  Check(Items(aozora) == items);
  Check(sorane::Aozora(aozora.document()) == sorane::Aozora(bridge.document()));
  (void)sorane::Html(bridge.document(), "fuzz");

  const int32_t item = sorane::fuzz::ItemNumber(pieces[1]);
  sorane::ListsRecorder recorded(bridge);
  try {
    SetRubyFromLists(recorded, item, pieces[2], pieces[3], pieces[4], pieces[5], pieces[6]);
  } catch (const sorane::BridgeError&) {
    Check(bridge.document().Text() == document);
    Check(recorded.record().empty());
    return 0;
  }
  Check(std::count(recorded.record().begin(), recorded.record().end(), '\n') == 1);
  Check(Items(bridge) == items);
  // No new ruby: byte for byte what was opened.
  const std::string text = bridge.document().Text();
  if (pieces[4].find_first_not_of(',') == std::string::npos) Check(text == document);
  sorane::DocumentBridge reread;
  reread.Open(text);
  Check(Items(reread) == items);
  Check(reread.document().Text() == text);
  Check(sorane::Aozora(reread.document()) == sorane::Aozora(bridge.document()));
  return 0;
}
