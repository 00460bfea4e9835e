#include "platform/TcpListener.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/SmallStackThread.h"
#include "platform/SocketConnection.h"

namespace {

// A connection's thread needs little stack: it reads one request and runs one handler.
// The sanitizers' instrumented frames are several times larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t ConnectionStackSize = 1024 * 1024;
#else
constexpr std::size_t ConnectionStackSize = 256 * 1024;
#endif

// After a failed accept (for example, no descriptors left), the next try waits this long
// instead of spinning.
constexpr std::chrono::milliseconds AcceptRetryDelay(100);

}  // namespace

struct TTcpListener::TImpl {
  // One accepted connection and the thread serving it.
  struct TServed {
    std::shared_ptr<TSocketConnection> Connection;
    std::unique_ptr<TSmallStackThread> Thread;
    bool Finished = false;
  };

  TImpl(TExecute execute, TAdmit admit) : Execute(std::move(execute)), Admit(std::move(admit)) {}

  void AcceptNext();
  bool Admitted(const asio::ip::tcp::socket& socket) const;
  void Serve(asio::ip::tcp::socket socket);
  void StopAccepting();
  void ShutdownConnections();
  // Joins the threads that have finished; with all, waits for every thread first.
  void JoinFinished();
  bool AllFinished() const;

  const TExecute Execute;
  const TAdmit Admit;

  // The accept thread runs io; only it touches the acceptor and the timer while it runs.
  asio::io_context Io;
  asio::ip::tcp::acceptor Acceptor{Io};
  asio::steady_timer RetryTimer{Io};
  std::thread AcceptThread;
  std::atomic<bool> Active{false};
  std::atomic<uint16_t> BoundPort{0};

  std::mutex Lock;  // guards Served
  std::condition_variable ThreadFinished;
  std::list<TServed> Served;
};

void TTcpListener::TImpl::AcceptNext() {
  Acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
    if (error == asio::error::operation_aborted || !Acceptor.is_open()) return;  // stopping
    if (error) {
      RetryTimer.expires_after(AcceptRetryDelay);
      RetryTimer.async_wait([this](const asio::error_code& waitError) {
        if (!waitError && Acceptor.is_open()) AcceptNext();
      });
      return;
    }
    if (Admitted(socket)) {
      Serve(std::move(socket));
    } else {
      asio::error_code ignored;
      socket.close(ignored);
    }
    AcceptNext();
  });
}

bool TTcpListener::TImpl::Admitted(const asio::ip::tcp::socket& socket) const {
  if (!Admit) return true;
  asio::error_code error;
  const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
  // A peer already gone, or not IPv4, is nobody the filter can name.
  if (error || !peer.address().is_v4()) return false;
  try {
    return Admit(peer.address().to_v4().to_uint());
  } catch (...) {
    // The accepting thread must go on; a peer nobody could vouch for stays out.
    return false;
  }
}

void TTcpListener::TImpl::Serve(asio::ip::tcp::socket socket) {
  JoinFinished();
  auto connection = std::make_shared<TSocketConnection>(std::move(socket));
  const std::lock_guard guard(Lock);
  TServed& served = Served.emplace_back();
  served.Connection = connection;
  try {
    // The thread marks its record finished under Lock, so it cannot do so before the record
    // holds the thread.
    served.Thread = std::make_unique<TSmallStackThread>(ConnectionStackSize, [this, connection, &served] {
      try {
        Execute(*connection);
      } catch (...) {
        // A connection's failure ends that connection only; the listener serves on.
      }
      connection->Close();
      {
        const std::lock_guard finishedGuard(Lock);
        served.Finished = true;
      }
      ThreadFinished.notify_all();
    });
  } catch (const std::system_error&) {
    // No thread to serve it: the connection is dropped and the listener goes on.
    connection->Close();
    Served.pop_back();
  }
}

void TTcpListener::TImpl::StopAccepting() {
  if (!AcceptThread.joinable()) return;
  asio::post(Io, [this] {
    asio::error_code ignored;
    Acceptor.close(ignored);
    RetryTimer.cancel();
  });
  AcceptThread.join();  // run() returns once the pending accept has been cancelled
  Active = false;
  BoundPort = 0;
}

void TTcpListener::TImpl::ShutdownConnections() {
  const std::lock_guard guard(Lock);
  for (TServed& served : Served)
    if (!served.Finished) served.Connection->Shutdown();
}

bool TTcpListener::TImpl::AllFinished() const {
  return std::all_of(Served.begin(), Served.end(), [](const TServed& served) { return served.Finished; });
}

void TTcpListener::TImpl::JoinFinished() {
  std::list<TServed> finished;
  {
    const std::lock_guard guard(Lock);
    for (auto it = Served.begin(); it != Served.end();) {
      auto next = std::next(it);
      if (it->Finished) finished.splice(finished.end(), Served, it);
      it = next;
    }
  }
  // Each has marked itself finished and only has to return; joined outside the lock.
  for (TServed& served : finished) served.Thread->Join();
}

TTcpListener::TTcpListener(TExecute execute, TAdmit admit)
    : impl_(std::make_unique<TImpl>(std::move(execute), std::move(admit))) {}

TTcpListener::~TTcpListener() {
  impl_->StopAccepting();
  impl_->ShutdownConnections();
  JoinAll();
}

void TTcpListener::Start(uint16_t port, int backlog) {
  if (impl_->Active) throw std::runtime_error("The listener is already active.");
  asio::ip::tcp::acceptor& acceptor = impl_->Acceptor;
  asio::error_code error;
  acceptor.open(asio::ip::tcp::v4(), error);
  if (error) throw std::runtime_error("Could not open a socket. " + error.message());
  acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::any(), port), error);
  if (!error) acceptor.listen(backlog, error);
  if (error) {
    asio::error_code ignored;
    acceptor.close(ignored);
    if (error == asio::error::address_in_use)
      throw std::runtime_error("Could not bind socket. Address and port are already in use.");
    throw std::runtime_error("Could not bind socket. " + error.message());
  }
  impl_->BoundPort = acceptor.local_endpoint().port();
  impl_->Io.restart();
  impl_->AcceptNext();
  try {
    impl_->AcceptThread = std::thread([this] { impl_->Io.run(); });
  } catch (const std::system_error&) {
    asio::error_code ignored;
    acceptor.close(ignored);
    impl_->BoundPort = 0;
    throw;
  }
  impl_->Active = true;
}

bool TTcpListener::Active() const { return impl_->Active; }

uint16_t TTcpListener::Port() const { return impl_->BoundPort; }

bool TTcpListener::Stop(std::chrono::milliseconds wait, std::chrono::milliseconds step) {
  impl_->StopAccepting();
  impl_->ShutdownConnections();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  step = std::max(step, std::chrono::milliseconds(1));
  bool allFinished;
  {
    std::unique_lock lock(impl_->Lock);
    while (!(allFinished = impl_->AllFinished())) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      impl_->ThreadFinished.wait_for(lock, std::min<std::chrono::steady_clock::duration>(step, deadline - now));
    }
  }
  impl_->JoinFinished();
  return allFinished;
}

void TTcpListener::JoinAll() {
  for (;;) {
    {
      std::unique_lock lock(impl_->Lock);
      if (impl_->Served.empty()) return;
      impl_->ThreadFinished.wait(lock, [this] { return impl_->AllFinished(); });
    }
    impl_->JoinFinished();
  }
}
