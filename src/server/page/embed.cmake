# Writes OUTPUT, the C++ source that holds the page's stylesheet (STYLE) and script (SCRIPT) as
# bytes, each with the path it is served at, named after the first 16 hex digits of its SHA-256:
#   cmake -DOUTPUT=... -DSTYLE=... -DSCRIPT=... -P embed.cmake
function(embed name file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  file(SHA256 "${file}" sum)
  string(SUBSTRING "${sum}" 0 16 short)
  set(${name}_bytes "${hex}" PARENT_SCOPE)
  set(${name}_hash "${short}" PARENT_SCOPE)
endfunction()

embed(style "${STYLE}")
embed(script "${SCRIPT}")
file(WRITE "${OUTPUT}.tmp" "// Made by src/server/page/embed.cmake from src/server/page/; do not edit.
#include \"server/page_assets.h\"

namespace sorane {
namespace {

constexpr unsigned char kStyle[] = {${style_bytes}};
constexpr unsigned char kScript[] = {${script_bytes}};

std::string_view Bytes(const unsigned char* bytes, size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

}  // namespace

const PageAsset& PageStylesheet() {
  static const PageAsset asset{\"/assets/page.${style_hash}.css\", \"text/css; charset=utf-8\",
                               Bytes(kStyle, sizeof kStyle)};
  return asset;
}

const PageAsset& PageScript() {
  static const PageAsset asset{\"/assets/page.${script_hash}.js\",
                               \"text/javascript; charset=utf-8\", Bytes(kScript, sizeof kScript)};
  return asset;
}

}  // namespace sorane
")
# Only a changed source is written, so that what depends on it is not built again for nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
