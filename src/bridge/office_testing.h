// For tests: LibreOffice and poppler, where they are installed, as the readers that judge what
// the document bridges write.
#pragma once

#include <filesystem>
#include <string>

namespace sorane {

// soffice ($SORANE_SOFFICE, else soffice or libreoffice on PATH) and pdftotext, each run with
// no shell in between. LibreOffice runs headless with a profile of its own in the work folder,
// so that tests side by side never share one.
class OfficeTools {
 public:
  explicit OfficeTools(std::filesystem::path work_folder);

  // Why the tools cannot run ("LibreOffice (soffice) is not installed ..."); empty when they can.
  const std::string& missing() const { return missing_; }

  // Converts `input` with `soffice --headless --convert-to FORMAT` ("pdf", "odt", "docx:MS Word
  // 2007 XML") into the work folder and returns the file made. Throws std::runtime_error, with
  // what LibreOffice said, when it makes none.
  std::filesystem::path Convert(const std::filesystem::path& input, const std::string& format,
                                const std::string& extension) const;

  // The text of a PDF as pdftotext reads it (UTF-8, no layout).
  std::string PdfText(const std::filesystem::path& pdf) const;

 private:
  std::filesystem::path folder_, soffice_, pdftotext_;
  std::string missing_;
};

}  // namespace sorane
