#include "server/page_assets.h"

namespace sorane {

const PageAsset* FindPageAsset(std::string_view path) {
  for (const PageAsset* asset : {&PageStylesheet(), &PageScript()}) {
    if (asset->path == path) return asset;
  }
  return nullptr;
}

}  // namespace sorane
