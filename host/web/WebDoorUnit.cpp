#include "web/WebDoorUnit.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <stdexcept>

#include "platform/CodePage.h"
#include "web/WebDoorCore.h"
#include "web/WebHttpSession.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Outside text (an origin, an error) as the log shows it: printable ASCII only, so that a page
// cannot write lines of its own into the log; long texts cut.
std::string PrintableText(std::string_view origin) {
  // Works byte by byte: a line feed becomes one '?', a three-byte UTF-8 character three.
  std::string text;
  for (const char c : origin.substr(0, 200)) text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return text;
}

}  // namespace

TWebSession::TWebSession(TWebDoor::TImpl& door) : door_(door) {
  door_.Sessions.insert(this);
  door_.OpenSessions.Add();
}

TWebSession::~TWebSession() {
  door_.Sessions.erase(this);
  door_.OpenSessions.Remove();
}

TWebDoor::TImpl::TImpl(TNetworkCore& network, TWebDoorSettings settings)
    : Network(network), Settings(std::move(settings)) {
  Network.Attach(*this);
}

TWebDoor::TImpl::~TImpl() { Network.Detach(*this); }

void TWebDoor::TImpl::CloseConnections() {
  Stopping = true;
  for (TListener& listener : Listeners) listener.Close();
  for (TWebSession* session : Sessions) session->Close();
}

void TWebDoor::TImpl::ConnectionFailed(const std::exception* error) {
  // The connection whose work failed has been let go with its handler; the others go on.
  if (error)
    Log("Web door connection ended by an error: " + PrintableText(error->what()));
  else
    Log("Web door connection ended by an error");
}

void TWebDoor::TImpl::Admit(tcp::socket socket) {
  if (Sessions.size() >= Settings.Limits.MaxConnections) {
    const auto leastRecentlyActive = [this](bool (TWebSession::*gives)() const) {
      TWebSession* oldest = nullptr;
      for (TWebSession* session : Sessions)
        if ((session->*gives)() && (!oldest || session->LastActive < oldest->LastActive)) oldest = session;
      return oldest;
    };
    TWebSession* oldest = leastRecentlyActive(&TWebSession::Idle);
    if (!oldest) oldest = leastRecentlyActive(&TWebSession::ReadingAhead);
    if (!oldest) {
      // Every connection is busy with one request: the new one is closed at once, unread.
      boost::system::error_code ignored;
      socket.close(ignored);
      return;
    }
    oldest->Close();
  }
  std::make_shared<TWebHttpSession>(*this, std::move(socket))->Run();
}

bool TWebDoor::TImpl::Run(std::function<std::optional<std::string>()> work,
                          std::function<void(std::optional<std::string>)> done) {
  auto job = [this, work = std::move(work), done = std::move(done)]() mutable {
    std::optional<std::string> result;
    try {
      result = work();
    } catch (...) {
      // Nothing to answer with; the connection gets what a failed handler gets.
    }
    // What the work holds (its connection among it) goes here, before done may drop the last
    // hold on the network's thread.
    work = nullptr;
    net::post(Network.Io(),
              [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    EndCall();
  };
  RunningCalls.Add();
  try {
    Network.Handlers().Run(std::move(job));
  } catch (const std::exception& error) {
    Log("Web door could not start a handler for a request: " + PrintableText(error.what()));
    EndCall();
    return false;
  }
  return true;
}

void TWebDoor::TImpl::EndCall() { RunningCalls.Remove(); }

bool TWebDoor::TImpl::Call(std::string request, std::shared_ptr<TConnection> connection, std::function<void()> done) {
  // As on the TCP port, the request is what comes before the first 0x00.
  request.erase(std::min(request.find('\0'), request.size()));
  return Run(
      [this, request = std::move(request), connection = std::move(connection)]() -> std::optional<std::string> {
        if (!Stopping && !connection->PeerClosed())
          ExecuteRequest(Settings.NewHandler, *connection, request, Settings.WriteLog);
        return std::nullopt;
      },
      [done = std::move(done)](std::optional<std::string>) { done(); });
}

void TWebDoor::TImpl::LogRefusedOrigin(std::string_view origin) {
  static const std::string refused = Utf8ToAnsi(u8"拒绝网页来源: ");
  if (const auto line = RefusedOriginLines.Admit(refused + PrintableText(origin))) Log(*line);
}

void TWebDoor::TImpl::Log(const std::string& line) const {
  if (Settings.WriteLog) Settings.WriteLog(line);
}

TWebDoor::TWebDoor(TNetworkCore& network, TWebDoorSettings settings)
    : impl_(std::make_unique<TImpl>(network, std::move(settings))) {}

TWebDoor::~TWebDoor() {
  BeginStop();
  WaitStopped(std::chrono::steady_clock::time_point::max());
  // A completion of a listener queued before it closed still names it: it runs before the
  // listeners go, and finds them closed.
  impl_->Network.RunOnNetworkThread([] {});
}

void TWebDoor::Start() {
  TImpl& impl = *impl_;
  const auto listen = [&impl](const net::ip::address& address, uint16_t port) -> TListener& {
    TListener& listener =
        impl.Listeners.emplace_back(impl.Network.Io(), "Web door", WebDoorDescriptorReserve, impl.Settings.WriteLog,
                                    impl.Settings.Limits.AcceptRetry);
    try {
      listener.Listen(tcp::endpoint(address, port), net::socket_base::max_listen_connections);
    } catch (...) {
      impl.Listeners.pop_back();
      throw;
    }
    return listener;
  };
  const uint16_t port = listen(net::ip::address_v4::loopback(), impl.Settings.Port).Port();
  try {
    listen(net::ip::address_v6::loopback(), port);
  } catch (const EListenError& error) {
    // A machine without IPv6 is served on 127.0.0.1 alone. The port the system picked for IPv4
    // may be taken on ::1; a port that was asked for must be had on both.
    if (error.AddressTaken() && impl.Settings.Port != 0) {
      impl.Listeners.clear();
      throw;
    }
  }
  impl.BoundPort = port;
  impl.Access.emplace(impl.Settings.Origins, port);
  net::post(impl.Network.Io(), [&impl] {
    for (TListener& listener : impl.Listeners)
      listener.Accept([&impl](tcp::socket socket) { impl.Admit(std::move(socket)); });
  });
}

void TWebDoor::BeginStop() {
  TImpl& impl = *impl_;
  impl.Stopping = true;
  net::post(impl.Network.Io(), [&impl] { impl.CloseConnections(); });
}

bool TWebDoor::WaitStopped(std::chrono::steady_clock::time_point deadline) {
  return impl_->OpenSessions.WaitNone(deadline) && impl_->RunningCalls.WaitNone(deadline);
}

uint16_t TWebDoor::Port() const { return impl_->BoundPort; }
