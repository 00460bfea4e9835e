#include "platform/TcpListener.h"

#include <boost/asio.hpp>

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

// A connection thread that has served its connection waits for the next one instead of ending,
// so that a busy service does not create and end a thread per request. Beyond this many waiting
// threads, the rest end, so that a crowd of connections leaves no crowd of threads behind.
constexpr std::size_t MaxSpareThreads = 64;

}  // namespace

struct TTcpListener::TImpl {
  // A connection thread: it serves one connection at a time, on its own, for as long as the
  // connection is served; between connections it waits as a spare.
  struct TWorker {
    std::unique_ptr<TSmallStackThread> Thread;
    std::shared_ptr<TSocketConnection> Connection;  // the connection being served; none while spare
    std::condition_variable Assigned;               // a connection was handed over, or Release set
    bool Release = false;                           // a spare asked to end
    bool Finished = false;
  };

  TImpl(TExecute execute, TAdmit admit) : Execute(std::move(execute)), Admit(std::move(admit)) {}

  void AcceptNext();
  bool Admitted(const boost::asio::ip::tcp::socket& socket) const;
  void Serve(boost::asio::ip::tcp::socket socket);
  void RunWorker(TWorker& worker);
  void StopAccepting();
  // Lets no thread wait for another connection: the spares end at once, busy threads after
  // their connection.
  void ReleaseWorkers();
  void ShutdownConnections();
  // Joins the threads that have finished; with all, waits for every thread first.
  void JoinFinished();
  bool AllFinished() const;

  const TExecute Execute;
  const TAdmit Admit;

  // The accept thread runs io; only it touches the acceptor and the timer while it runs.
  boost::asio::io_context Io;
  boost::asio::ip::tcp::acceptor Acceptor{Io};
  boost::asio::steady_timer RetryTimer{Io};
  std::thread AcceptThread;
  std::atomic<bool> Active{false};
  std::atomic<uint16_t> BoundPort{0};

  std::mutex Lock;  // guards Workers, Spares, Stopping and every worker's fields but Thread's run
  std::condition_variable ThreadFinished;
  std::list<TWorker> Workers;
  std::size_t FinishedWorkers = 0;  // finished and not yet joined, so that an accept need not look
  std::vector<TWorker*> Spares;
  bool Stopping = false;
};

void TTcpListener::TImpl::AcceptNext() {
  Acceptor.async_accept([this](const boost::system::error_code& error, boost::asio::ip::tcp::socket socket) {
    if (error == boost::asio::error::operation_aborted || !Acceptor.is_open()) return;  // stopping
    if (error) {
      RetryTimer.expires_after(AcceptRetryDelay);
      RetryTimer.async_wait([this](const boost::system::error_code& waitError) {
        if (!waitError && Acceptor.is_open()) AcceptNext();
      });
      return;
    }
    if (Admitted(socket)) {
      Serve(std::move(socket));
    } else {
      boost::system::error_code ignored;
      socket.close(ignored);
    }
    AcceptNext();
  });
}

bool TTcpListener::TImpl::Admitted(const boost::asio::ip::tcp::socket& socket) const {
  if (!Admit) return true;
  boost::system::error_code error;
  const boost::asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
  // A peer already gone, or not IPv4, is nobody the filter can name.
  if (error || !peer.address().is_v4()) return false;
  try {
    return Admit(peer.address().to_v4().to_uint());
  } catch (...) {
    // The accepting thread must go on; a peer nobody could vouch for stays out.
    return false;
  }
}

void TTcpListener::TImpl::Serve(boost::asio::ip::tcp::socket socket) {
  JoinFinished();
  auto connection = std::make_shared<TSocketConnection>(std::move(socket));
  std::unique_lock guard(Lock);
  if (!Spares.empty()) {
    // A spare ends only when released, so it stays valid after the lock is given up.
    TWorker* spare = Spares.back();
    Spares.pop_back();
    spare->Connection = std::move(connection);
    guard.unlock();
    spare->Assigned.notify_one();
    return;
  }
  TWorker& worker = Workers.emplace_back();
  worker.Connection = connection;
  try {
    // The thread starts by taking Lock, so it cannot mark itself finished before the worker
    // holds the thread.
    worker.Thread = std::make_unique<TSmallStackThread>(ConnectionStackSize, [this, &worker] { RunWorker(worker); });
  } catch (const std::system_error&) {
    // No thread to serve it: the connection is dropped and the listener goes on.
    connection->Close();
    Workers.pop_back();
  }
}

void TTcpListener::TImpl::RunWorker(TWorker& worker) {
  std::unique_lock guard(Lock);
  while (worker.Connection) {
    const std::shared_ptr<TSocketConnection> connection = worker.Connection;
    guard.unlock();
    try {
      Execute(*connection);
    } catch (...) {
      // A connection's failure ends that connection only; the listener serves on.
    }
    connection->Close();
    guard.lock();
    worker.Connection.reset();
    if (Stopping || Spares.size() >= MaxSpareThreads) break;
    Spares.push_back(&worker);
    worker.Assigned.wait(guard, [&worker] { return worker.Connection || worker.Release; });
  }
  worker.Finished = true;
  ++FinishedWorkers;
  guard.unlock();
  ThreadFinished.notify_all();
}

void TTcpListener::TImpl::StopAccepting() {
  if (!AcceptThread.joinable()) return;
  boost::asio::post(Io, [this] {
    boost::system::error_code ignored;
    Acceptor.close(ignored);
    RetryTimer.cancel();
  });
  AcceptThread.join();  // run() returns once the pending accept has been cancelled
  Active = false;
  BoundPort = 0;
}

void TTcpListener::TImpl::ReleaseWorkers() {
  const std::lock_guard guard(Lock);
  Stopping = true;
  for (TWorker* spare : Spares) {
    spare->Release = true;
    spare->Assigned.notify_one();
  }
  Spares.clear();
}

void TTcpListener::TImpl::ShutdownConnections() {
  const std::lock_guard guard(Lock);
  for (TWorker& worker : Workers)
    if (worker.Connection) worker.Connection->Shutdown();
}

bool TTcpListener::TImpl::AllFinished() const {
  return std::all_of(Workers.begin(), Workers.end(), [](const TWorker& worker) { return worker.Finished; });
}

void TTcpListener::TImpl::JoinFinished() {
  std::list<TWorker> finished;
  {
    const std::lock_guard guard(Lock);
    if (FinishedWorkers == 0) return;
    FinishedWorkers = 0;
    for (auto it = Workers.begin(); it != Workers.end();) {
      auto next = std::next(it);
      if (it->Finished) finished.splice(finished.end(), Workers, it);
      it = next;
    }
  }
  // Each has marked itself finished and only has to return; joined outside the lock.
  for (TWorker& worker : finished) worker.Thread->Join();
}

TTcpListener::TTcpListener(TExecute execute, TAdmit admit)
    : impl_(std::make_unique<TImpl>(std::move(execute), std::move(admit))) {}

TTcpListener::~TTcpListener() {
  impl_->StopAccepting();
  impl_->ReleaseWorkers();
  impl_->ShutdownConnections();
  JoinAll();
}

void TTcpListener::Start(uint16_t port, int backlog) {
  if (impl_->Active) throw std::runtime_error("The listener is already active.");
  boost::asio::ip::tcp::acceptor& acceptor = impl_->Acceptor;
  boost::system::error_code error;
  acceptor.open(boost::asio::ip::tcp::v4(), error);
  if (error) throw std::runtime_error("Could not open a socket. " + error.message());
  acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::any(), port), error);
  if (!error) acceptor.listen(backlog, error);
  if (error) {
    boost::system::error_code ignored;
    acceptor.close(ignored);
    if (error == boost::asio::error::address_in_use)
      throw std::runtime_error("Could not bind socket. Address and port are already in use.");
    throw std::runtime_error("Could not bind socket. " + error.message());
  }
  impl_->BoundPort = acceptor.local_endpoint().port();
  {
    const std::lock_guard guard(impl_->Lock);
    impl_->Stopping = false;
  }
  impl_->Io.restart();
  impl_->AcceptNext();
  try {
    impl_->AcceptThread = std::thread([this] { impl_->Io.run(); });
  } catch (const std::system_error&) {
    boost::system::error_code ignored;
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
  impl_->ReleaseWorkers();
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
      if (impl_->Workers.empty()) return;
      impl_->ThreadFinished.wait(lock, [this] { return impl_->AllFinished(); });
    }
    impl_->JoinFinished();
  }
}
