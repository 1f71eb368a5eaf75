// The page's endpoints on sorane-server: GET / (the page), its assets, and POST /ruby, the ruby
// command over a text or a document sent as a form, with the built-in engine and the bridges in
// the server's process, as sorane-ruby runs them (pipeline/), the server's reading dictionary
// applied. A document is worked on in bounded steps, each a turn of its own on the server's
// workers, so that a large one never holds a worker long from everyone else.
//
// What it takes, and what it keeps: a request's body is held in memory only, never written to
// disk and never logged; a file is at most PageSettings::max_upload_bytes, a package opens
// within its bridge's own bounds, and at most max_documents documents are worked on at once
// (another gets 503 and is asked to try again).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/furigana_engine.h"
#include "local/engine_lookup.h"
#include "reading/user_readings.h"
#include "server/http_server.h"
#include "server/web_page.h"

namespace sorane {

struct PageSettings {
  // The largest file (and text) the form takes; a larger one gets 413.
  size_t max_upload_bytes = size_t{16} << 20;
  // Documents worked on at once; one more gets 503.
  size_t max_documents = 4;
  // Text one step of a document's run takes up at least (a step ends at an item's end).
  size_t step_bytes = 16 * 1024;
};

// The largest body POST /ruby is read up to: the upload and room for the other fields and the
// form's own lines.
size_t MaxRubyBodyBytes(const PageSettings& settings);

class RubyEndpoint {
 public:
  // `readings` gives the reading dictionary as it stands for a request (null: none); `busy`
  // counts the engine's workers at work, for the metrics. All must outlive the endpoint.
  RubyEndpoint(std::shared_ptr<const FuriganaEngine> engine, PageSettings settings,
               std::function<std::shared_ptr<const UserReadings>()> readings,
               std::atomic<size_t>& busy);
  ~RubyEndpoint();

  // GET / : the page with the form and no result.
  HttpResponse Page() const;
  // GET of an asset's path; nothing for another path.
  std::optional<HttpResponse> Asset(std::string_view path) const;
  // POST /ruby. The answer, or for a document that takes more than one step, an answer whose
  // `next` works out the rest, a step at a time.
  HttpResponse Ruby(const HttpRequest& request);
  // What the server answers itself for POST /ruby (a body over its bound: 413), as the page or
  // as text, in Japanese.
  HttpResponse Refusal(int status, const std::string& message) const;

  const PageSettings& settings() const { return settings_; }

 private:
  class Job;

  std::shared_ptr<const FuriganaEngine> engine_;
  PageSettings settings_;
  std::function<std::shared_ptr<const UserReadings>()> readings_;
  std::atomic<size_t>& busy_;
  std::unique_ptr<FuriganaLookup> lookup_;
  std::atomic<size_t> documents_{0};
};

}  // namespace sorane
