#include "web/WebDoorUnit.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <stdexcept>

#include "platform/CodePage.h"
#include "service/ListeningAddress.h"
#include "web/HandlerCallUnit.h"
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

void TWebDoor::TImpl::AcceptNext(tcp::acceptor& acceptor, net::steady_timer& retry) {
  acceptor.async_accept(Io, [this, &acceptor, &retry](const boost::system::error_code& error, tcp::socket socket) {
    if (error == net::error::operation_aborted || !acceptor.is_open()) return;  // stopping
    if (error == net::error::no_descriptors || error == net::error::no_buffer_space) {
      // Accepting again at once would fail again at once: wait for descriptors to come free. The
      // log line waits too: the log needs a descriptor of its own to write it.
      if (!OutOfDescriptors) OutOfDescriptors = TDrought{std::chrono::steady_clock::now(), error.message()};
      retry.expires_after(Settings.Limits.AcceptRetry);
      retry.async_wait([this, &acceptor, &retry](const boost::system::error_code&) {
        if (acceptor.is_open()) AcceptNext(acceptor, retry);
      });
      return;
    }
    if (!error) {
      if (OutOfDescriptors) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  OutOfDescriptors->Since);
        Log("Web door could not accept connections for " + std::to_string(waited.count()) +
            " ms: " + OutOfDescriptors->Error);
        OutOfDescriptors.reset();
      }
      Admit(std::move(socket));
    }
    AcceptNext(acceptor, retry);
  });
}

void TWebDoor::TImpl::Admit(tcp::socket socket) {
  if (Sessions.size() >= Settings.Limits.MaxConnections) {
    TWebSession* oldest = nullptr;
    for (TWebSession* session : Sessions)
      if (session->Idle() && (!oldest || session->LastActive < oldest->LastActive)) oldest = session;
    if (!oldest) {
      // Every connection is busy with a request: the new one is closed at once, unread.
      boost::system::error_code ignored;
      socket.close(ignored);
      return;
    }
    oldest->Close();
  }
  std::make_shared<TWebHttpSession>(*this, std::move(socket))->Run();
}

void TWebDoor::TImpl::Run(std::function<std::optional<std::string>()> work,
                          std::function<void(std::optional<std::string>)> done) {
  {
    const std::lock_guard guard(Lock);
    ++RunningCalls;
  }
  net::post(Handlers, [this, work = std::move(work), done = std::move(done)]() mutable {
    std::optional<std::string> result;
    try {
      result = work();
    } catch (...) {
      // Nothing to answer with; the connection gets what a failed handler gets.
    }
    net::post(Io, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    {
      const std::lock_guard guard(Lock);
      --RunningCalls;
    }
    Changed.notify_all();
  });
}

void TWebDoor::TImpl::Call(std::string request, std::shared_ptr<const TPeerToken> peer,
                           std::function<void(std::optional<std::string>)> done) {
  Run(
      [this, request = std::move(request), peer = std::move(peer)]() -> std::optional<std::string> {
        if (Stopping) return std::nullopt;
        return CallHandler(Settings.NewHandler, request, *peer, Settings.WriteLog);
      },
      std::move(done));
}

void TWebDoor::TImpl::LogRefusedOrigin(std::string_view origin) {
  static const std::string refused = Utf8ToAnsi(u8"拒绝网页来源: ");
  static const std::string times = Utf8ToAnsi(u8" 次)");
  const auto now = std::chrono::steady_clock::now();
  const std::string shown = PrintableText(origin);
  const auto known = RefusedOrigins.find(shown);
  if (known == RefusedOrigins.end()) {
    // A program that makes up origins could fill memory: forget those not refused for a while.
    if (RefusedOrigins.size() >= 1000)
      std::erase_if(RefusedOrigins, [&](const auto& entry) {
        return now - entry.second.LastLine >= Settings.Limits.RefusedOriginLogInterval;
      });
    RefusedOrigins[shown] = TRefusals{.LastLine = now, .Unlogged = 0};
    Log(refused + shown);
    return;
  }
  TRefusals& refusals = known->second;
  ++refusals.Unlogged;
  if (now - refusals.LastLine < Settings.Limits.RefusedOriginLogInterval) return;
  Log(refused + shown + " (" + std::to_string(refusals.Unlogged) + times);
  refusals = TRefusals{.LastLine = now, .Unlogged = 0};
}

void TWebDoor::TImpl::Log(const std::string& line) const {
  if (Settings.WriteLog) Settings.WriteLog(line);
}

TWebDoor::TWebDoor(TWebDoorSettings settings) : impl_(std::make_unique<TImpl>(std::move(settings))) {}

TWebDoor::~TWebDoor() {
  BeginStop();
  WaitStopped(std::chrono::steady_clock::time_point::max());
  impl_->Handlers.join();
  impl_->Work.reset();
  if (impl_->IoThread.joinable()) impl_->IoThread.join();
}

void TWebDoor::Start() {
  TImpl& impl = *impl_;
  uint16_t port = impl.Settings.Port;
  const auto listen = [&impl, &port](const net::ip::address& address) {
    tcp::acceptor acceptor(impl.Io);
    const tcp::endpoint endpoint(address, port);
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (!error) HoldListeningAddress(acceptor, error);
    if (!error && address.is_v6()) acceptor.set_option(net::ip::v6_only(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
    if (!error) {
      port = acceptor.local_endpoint().port();
      impl.Acceptors.push_back(std::move(acceptor));
    }
    return error;
  };
  const boost::system::error_code v4 = listen(net::ip::address_v4::loopback());
  if (v4) {
    impl.Acceptors.clear();
    if (AddressTaken(v4))
      throw std::runtime_error("Could not bind socket. Address and port are already in use.");
    throw std::runtime_error("Could not bind socket. " + v4.message());
  }
  // A machine without IPv6 is served on 127.0.0.1 alone. The port the system picked for IPv4
  // may be taken on ::1; a port that was asked for must be had on both.
  const boost::system::error_code v6 = listen(net::ip::address_v6::loopback());
  if (AddressTaken(v6) && impl.Settings.Port != 0) {
    impl.Acceptors.clear();
    throw std::runtime_error("Could not bind socket. Address and port are already in use.");
  }
  impl.BoundPort = port;
  impl.Access.emplace(impl.Settings.Origins, port);
  impl.Work.emplace(impl.Io.get_executor());
  for (tcp::acceptor& acceptor : impl.Acceptors) impl.AcceptNext(acceptor, impl.AcceptRetries.emplace_back(impl.Io));
  impl.IoThread = std::thread([&impl] { impl.RunIo(); });
}

void TWebDoor::BeginStop() {
  TImpl& impl = *impl_;
  if (!impl.IoThread.joinable()) return;
  impl.Stopping = true;
  net::post(impl.Io, [&impl] {
    boost::system::error_code ignored;
    for (tcp::acceptor& acceptor : impl.Acceptors) acceptor.close(ignored);
    for (net::steady_timer& retry : impl.AcceptRetries) retry.cancel();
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
