#include "bridge/office_testing.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bridge/bridge.h"
#include "bridge/script_runner.h"

namespace sorane {
namespace {

namespace fs = std::filesystem;

fs::path OnPath(std::initializer_list<const char*> names) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    for (const char* name : names) {
      const fs::path candidate = fs::path(folder) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

}  // namespace

OfficeTools::OfficeTools(fs::path work_folder) : folder_(std::move(work_folder)) {
  if (const char* set = std::getenv("SORANE_SOFFICE"); set && *set) {
    soffice_ = set;
  } else {
    soffice_ = OnPath({"soffice", "libreoffice"});
  }
  pdftotext_ = OnPath({"pdftotext"});
  if (soffice_.empty()) {
    missing_ =
        "LibreOffice (soffice) is not installed; scripts/setup installs "
        "libreoffice-writer-nogui";
  } else if (pdftotext_.empty()) {
    missing_ = "pdftotext is not installed; scripts/setup installs poppler-utils";
  }
}

fs::path OfficeTools::Convert(const fs::path& input, const std::string& format,
                              const std::string& extension) const {
  const fs::path out_folder = folder_ / ("converted-" + extension);
  fs::create_directories(out_folder);
  const fs::path made = out_folder / (input.stem().string() + "." + extension);
  fs::remove(made);
  std::string said;
  try {
    said = ProcessScriptRunner(soffice_).Run(
        "-env:UserInstallation=file://" + (folder_ / "office-profile").string(),
        {"--headless", "--norestore", "--convert-to", format, "--outdir", out_folder.string(),
         input.string()});
  } catch (const BridgeError& error) {
    said = error.what();
  }
  if (!fs::exists(made)) {
    throw std::runtime_error("LibreOffice made no " + made.string() + ": " + said);
  }
  return made;
}

std::string OfficeTools::PdfText(const fs::path& pdf) const {
  const fs::path text = pdf.string() + ".txt";
  ProcessScriptRunner(pdftotext_).Run("-enc", {"UTF-8", pdf.string(), text.string()});
  std::ifstream in(text, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace sorane
