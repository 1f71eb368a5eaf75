#include "server/furigana_server.h"

#include <sys/socket.h>

#include <charconv>
#include <thread>

#include "engine/answer_xml.h"

namespace sorane {
namespace {

constexpr const char* kXmlType = "text/xml; charset=UTF-8";

void SetError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(RenderError(message), kXmlType);
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon), port_text = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;
  }
  int port = -1;
  auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc() || end != port_text.data() + port_text.size() || port < 0 || port > 65535)
    return std::nullopt;
  return ListenAddress{std::string(host), port};
}

FuriganaServer::FuriganaServer(std::shared_ptr<const FuriganaEngine> engine,
                               size_t max_sentence_bytes, int threads)
    : engine_(std::move(engine)), max_sentence_bytes_(max_sentence_bytes) {
  size_t workers = threads > 0 ? static_cast<size_t>(threads)
                               : std::max<size_t>(16, 2 * std::thread::hardware_concurrency());
  server_.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  // A percent-encoded sentence takes up to three bytes for each of its bytes; the other fields
  // are short. Bodies beyond this are not read at all.
  const size_t max_body = max_sentence_bytes_ * 3 + 4096;
  server_.set_payload_max_length(max_body);
  // Without the library's SO_REUSEPORT a second server on a port in use fails to start instead
  // of silently sharing the port; SO_REUSEADDR still allows a quick restart.
  server_.set_socket_options([this](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    listen_socket_ = sock;
  });
  // A kept-alive connection holds a worker; idle ones are let go soon.
  server_.set_keep_alive_timeout(2);
  // Answers go out at once rather than waiting for the client's acknowledgement.
  server_.set_tcp_nodelay(true);
  server_.set_read_timeout(30, 0);
  server_.set_write_timeout(30, 0);

  server_.Get(std::string(kFuriganaV1Path),
              [this](const httplib::Request& req, httplib::Response& res) {
                FormFields fields(req.params.begin(), req.params.end());
                Answer(fields, res);
              });
  // The body is read here rather than by the library, whose own form reader refuses forms
  // longer than 8 KiB (a sentence of about 900 kanji).
  server_.Post(std::string(kFuriganaV1Path), [this, max_body](
                                                 const httplib::Request& req,
                                                 httplib::Response& res,
                                                 const httplib::ContentReader& reader) {
    std::string body;
    bool too_long = false;
    bool read = reader([&](const char* data, size_t length) {
      if (body.size() + length > max_body) {
        too_long = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (too_long || !read) {
      SetError(res, 400, too_long ? "the request is too long" : "the request body is incomplete");
      res.set_header("Connection", "close");
      return;
    }
    FormFields fields = DecodeForm(body);
    fields.insert(fields.end(), req.params.begin(), req.params.end());
    Answer(fields, res);
  });
  server_.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (res.status == 413 || res.status == 414 || res.status == 431) {
          SetError(res, 400, "the request is too long");
        } else if (res.status == 404) {
          SetError(res, 404, "no such endpoint; the service is at " + std::string(kFuriganaV1Path));
        } else {
          SetError(res, res.status, "the request cannot be answered");
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
}

FuriganaServer::~FuriganaServer() { Stop(); }

void FuriganaServer::Answer(const FormFields& fields, httplib::Response& res) const {
  std::string sentence, grade;
  if (auto error = CheckFuriganaForm(fields, max_sentence_bytes_, &sentence, &grade)) {
    SetError(res, 400, *error);
    return;
  }
  try {
    res.set_content(engine_->Answer(sentence, grade), kXmlType);
  } catch (const std::exception&) {
    SetError(res, 500, "the reading engine failed");
  }
}

int FuriganaServer::Bind(const ListenAddress& address) {
  const int port = address.port == 0 ? server_.bind_to_any_port(address.host)
                   : server_.bind_to_port(address.host, address.port) ? address.port
                                                                      : -1;
  // The library listens with a queue of 5 connections; under a burst of clients the rest were
  // dropped and their requests lost. Listening again on the same socket only widens the queue.
  if (port >= 0 && listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);
  return port;
}

bool FuriganaServer::Run() { return server_.listen_after_bind(); }

void FuriganaServer::Stop() { server_.stop(); }

bool FuriganaServer::IsRunning() const { return server_.is_running(); }

}  // namespace sorane
