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
  std::string text;
  for (const char c : origin.substr(0, 200)) text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  return text;
}

}  // namespace

TWebSession::TWebSession(TWebDoor::TImpl& door) : door_(door) {
  door_.Sessions.insert(this);
  const std::lock_guard guard(door_.Lock);
  ++door_.OpenSessions;
}

TWebSession::~TWebSession() {
  door_.Sessions.erase(this);
  {
    const std::lock_guard guard(door_.Lock);
    --door_.OpenSessions;
  }
  door_.Changed.notify_all();
}

TWebDoor::TImpl::TImpl(TWebDoorSettings settings) : Settings(std::move(settings)) {}

void TWebDoor::TImpl::RunIo() {
  for (;;) {
    try {
      Io.run();
      return;
    } catch (const std::exception& error) {
      // The connection whose work failed has been let go with its handler; the others go on.
      Log("Web door connection ended by an error: " + PrintableText(error.what()));
    } catch (...) {
      Log("Web door connection ended by an error");
    }
  }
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
    // hold on the door's thread.
    work = nullptr;
    net::post(Io, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    EndCall();
  };
  {
    const std::lock_guard guard(Lock);
    ++RunningCalls;
  }
  try {
    Handlers.Run(std::move(job));
  } catch (const std::exception& error) {
    Log("Web door could not start a handler for a request: " + PrintableText(error.what()));
    EndCall();
    return false;
  }
  return true;
}

void TWebDoor::TImpl::EndCall() {
  {
    const std::lock_guard guard(Lock);
    --RunningCalls;
  }
  Changed.notify_all();
}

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

TWebDoor::TWebDoor(TWebDoorSettings settings) : impl_(std::make_unique<TImpl>(std::move(settings))) {}

TWebDoor::~TWebDoor() {
  BeginStop();
  WaitStopped(std::chrono::steady_clock::time_point::max());
  impl_->Handlers.WaitIdle();
  impl_->Work.reset();
  if (impl_->IoThread.joinable()) impl_->IoThread.join();
}

void TWebDoor::Start() {
  TImpl& impl = *impl_;
  const auto listen = [&impl](const net::ip::address& address, uint16_t port) -> TListener& {
    TListener& listener =
        impl.Listeners.emplace_back(impl.Io, "Web door", WebDoorDescriptorReserve, impl.Settings.WriteLog,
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
  impl.Work.emplace(impl.Io.get_executor());
  for (TListener& listener : impl.Listeners)
    listener.Accept([&impl](tcp::socket socket) { impl.Admit(std::move(socket)); });
  impl.IoThread = std::thread([&impl] { impl.RunIo(); });
}

void TWebDoor::BeginStop() {
  TImpl& impl = *impl_;
  if (!impl.IoThread.joinable()) return;
  impl.Stopping = true;
  net::post(impl.Io, [&impl] {
    for (TListener& listener : impl.Listeners) listener.Close();
    for (TWebSession* session : impl.Sessions) session->Close();
  });
}

bool TWebDoor::WaitStopped(std::chrono::steady_clock::time_point deadline) {
  TImpl& impl = *impl_;
  if (!impl.IoThread.joinable()) return true;
  std::unique_lock lock(impl.Lock);
  const auto done = [&impl] { return impl.OpenSessions == 0 && impl.RunningCalls == 0; };
  if (deadline == std::chrono::steady_clock::time_point::max())
    impl.Changed.wait(lock, done);
  else if (!impl.Changed.wait_until(lock, deadline, done))
    return false;
  return true;
}

uint16_t TWebDoor::Port() const { return impl_->BoundPort; }
