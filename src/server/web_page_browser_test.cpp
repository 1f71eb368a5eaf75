#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/browser_testing.h"
#include "server/server_testing.h"

namespace sorane {
namespace {

using sorane::testing::Browser;
using sorane::testing::RunningServer;

TEST(WebPageBrowserTest, Probe) {
  const auto chromium = sorane::testing::FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium";
  RunningServer server;
  char pattern[] = "/tmp/sorane-web-XXXXXX";
  std::filesystem::path folder = ::mkdtemp(pattern);
  {
    Browser browser(chromium, folder, false);
    browser.Navigate("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    std::cerr << browser.Evaluate("document.title") << "\n";
    browser.Focus("#text");
    browser.InsertText("漢字を読む。\n東京タワー");
    browser.TakeEvents();
    browser.Click("#ruby");
    browser.WaitForLoad();
    std::cerr << browser.Evaluate("document.getElementById('preview').innerHTML") << "\n";
    std::cerr << browser.Evaluate("document.getElementById('copy-aozora').hidden") << "\n";
    std::ofstream("/tmp/probe.png") << browser.Screenshot(800, 1400);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sorane
