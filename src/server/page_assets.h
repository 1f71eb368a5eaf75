// The page's stylesheet and script, built into the binary from src/server/page/ and served by
// the server itself (no other site is ever asked for anything). Each is served at a path that
// names its contents, so that a browser may keep it as long as it likes and still never use
// an old one with a new page.
#pragma once

#include <string_view>

namespace sorane {

struct PageAsset {
  std::string_view path;  // "/assets/page.<hash>.css"
  std::string_view content_type;
  std::string_view bytes;
};

const PageAsset& PageStylesheet();
const PageAsset& PageScript();

// The asset served at `path`; null for none.
const PageAsset* FindPageAsset(std::string_view path);

}  // namespace sorane
