#include "service/TcpPort.h"

#include <boost/asio.hpp>

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

#include "service/Listener.h"
#include "service/ZeroTerminatedFrame.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// The port's one read buffer: a connection's bytes are read only once they have arrived, and
// are at once taken into its frame, so that a connection that waits holds no buffer of its own.
constexpr std::size_t ReadBufferSize = 4096;

}  // namespace

struct TTcpPort::TImpl final : TNetworkDoor {
  // One accepted connection, and the connection its handler is given. Made, read, closed and
  // destroyed on the network's thread; a handler thread gives it its reply, asks about its peer,
  // sends the reply, and holds it on the way back.
  class TSession final : public TConnection, public std::enable_shared_from_this<TSession> {
   public:
    TSession(TImpl& port, tcp::socket socket) : port_(port), socket_(std::move(socket)) {
      port_.Sessions.insert(this);
      port_.OpenSessions.Add();
    }
    ~TSession() override {
      port_.Sessions.erase(this);
      port_.OpenSessions.Remove();
    }

    void Read();
    void Close();

    // Handler thread, until it hands the session back.
    void SendReply(std::string reply) override;
    bool PeerClosed() const override { return peer_.Gone(); }

   private:
    void WaitForBytes();
    void Handle();
    void WatchPeer();
    // Handler thread, once the handler has returned: sends the reply at once, without waiting
    // for the network's thread; what the socket cannot take at once is left to Send.
    void SendNow();
    void Send();

    TImpl& port_;
    tcp::socket socket_;
    TZeroTerminatedFrame frame_{MaxRequestLength};
    // Set when the port's read sees the peer close its side or break the connection, or when the
    // port closes it.
    TPeerToken peer_;
    // Set when the port closes it (a stop): a reply can no longer go out. A peer that only closed
    // its sending side may still read its reply.
    std::atomic<bool> closed_{false};
    // The reply with its 0x00, and how much of it the handler thread sent; written by the handler
    // thread, the rest sent by the network's.
    std::string reply_;
    std::size_t sent_ = 0;
    // The socket while a handler runs: the handler thread sends, the network's thread only waits
    // for the peer's leaving, then asks how much there is to read, or closes it (a stop).
    std::mutex socketLock_;
  };

  TImpl(TNetworkCore& network, TExecute execute, TAdmit admit, TLogLine writeLog)
      : Network(network), Execute(std::move(execute)), Admit(std::move(admit)), WriteLog(std::move(writeLog)) {
    Network.Attach(*this);
  }
  ~TImpl() { Network.Detach(*this); }

  void CloseConnections() override;
  // Such a failure was never the port's to log.
  void ConnectionFailed(const std::exception*) override {}

  void Take(tcp::socket socket);
  bool Admitted(const tcp::socket& socket) const;
  static bool MadeNonBlocking(tcp::socket& socket);
  void Log(const std::string& line) const {
    if (WriteLog) WriteLog(line);
  }

  TNetworkCore& Network;
  const TExecute Execute;
  const TAdmit Admit;
  const TLogLine WriteLog;

  // Network's thread only.
  std::unordered_set<TSession*> Sessions;
  // Every session, counted from any thread: the port waits for none before it goes.
  TOpenCount OpenSessions;
  // Network's thread only; see ReadBufferSize.
  std::array<char, ReadBufferSize> ReadBuffer;

  TListener Listener{Network.Io(), "TCP port", TcpPortDescriptorReserve, WriteLog};
  std::atomic<bool> Active{false};
  std::atomic<uint16_t> BoundPort{0};
};

void TTcpPort::TImpl::TSession::Read() {
  // Takes every byte already there into the frame, through the port's buffer, and waits for more
  // only once the socket has none left: a wait learns of bytes that arrive after it began.
  for (;;) {
    boost::system::error_code error;
    const std::size_t received = socket_.read_some(net::buffer(port_.ReadBuffer), error);
    if (error == net::error::would_block || error == net::error::try_again) return WaitForBytes();
    // Ended before its request was whole, or broken.
    if (error) return Close();
    switch (frame_.Feed(std::string_view(port_.ReadBuffer.data(), received))) {
      case TFrameState::NeedMore:
        continue;
      case TFrameState::Refused:
        return Close();
      case TFrameState::Complete:
        MarkRequestWhole();
        return Handle();
    }
  }
}

void TTcpPort::TImpl::TSession::WaitForBytes() {
  // Waits without a buffer of its own.
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const boost::system::error_code& error) {
    if (error) return self->Close();  // broken, or closed by a stop
    self->Read();
  });
}

void TTcpPort::TImpl::TSession::Handle() {
  // Started before the handler, so that no operation on the socket begins while a handler
  // thread may use it.
  WatchPeer();
  TImpl& port = port_;
  try {
    port.Network.Handlers().Run([self = shared_from_this(), &port]() mutable {
      // The handler runs even when its peer has already gone: it logs what came and asks
      // PeerClosed before it uses the device.
      try {
        port.Execute(*self, self->frame_.Request());
      } catch (...) {
        // A handler's failure ends its connection only; a reply it gave before stands.
      }
      self->SendNow();
      // The connection goes back to the network's thread, which made it.
      net::post(port.Network.Io(), [self = std::move(self)] { self->Send(); });
    });
  } catch (const std::exception& error) {
    // No thread to run the handler: the connection closes without a reply, and the log says why.
    port.Log(std::string("TCP port could not start a handler for a request: ") + error.what());
    return Close();
  }
}

void TTcpPort::TImpl::TSession::WatchPeer() {
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const boost::system::error_code& error) {
    if (error) return;  // closed
    // Readable with nothing to read: the peer closed its side or broke the connection. Bytes it
    // sent after its request mean it is still there; they stay unread.
    const std::lock_guard guard(self->socketLock_);
    boost::system::error_code availableError;
    const std::size_t available = self->socket_.available(availableError);
    if (availableError || available == 0) self->peer_.SetGone();
  });
}

void TTcpPort::TImpl::TSession::SendReply(std::string reply) {
  if (closed_)
    throw std::system_error(std::make_error_code(std::errc::connection_aborted), "The connection was closed");
  if (!reply_.empty()) return;  // one reply per connection
  reply_ = std::move(reply);
  reply_.push_back('\0');
}

void TTcpPort::TImpl::TSession::SendNow() {
  const std::lock_guard guard(socketLock_);
  if (!socket_.is_open() || reply_.empty()) return;
  while (sent_ < reply_.size()) {
    boost::system::error_code error;
    // The socket does not block: a peer that does not read never holds the handler thread.
    sent_ += socket_.send(net::buffer(reply_.data() + sent_, reply_.size() - sent_), 0, error);
    if (error) return;  // full, or broken: Send goes on with it
  }
}

void TTcpPort::TImpl::TSession::Send() {
  if (!socket_.is_open()) return;  // stopped: the reply goes nowhere
  if (sent_ == reply_.size()) return Close();  // sent whole, or none
  net::async_write(socket_, net::buffer(reply_.data() + sent_, reply_.size() - sent_),
                   [self = shared_from_this()](const boost::system::error_code&, std::size_t) { self->Close(); });
}

void TTcpPort::TImpl::TSession::Close() {
  const std::lock_guard guard(socketLock_);
  peer_.SetGone();
  closed_ = true;
  if (!socket_.is_open()) return;
  boost::system::error_code ignored;  // a connection the peer broke closes all the same
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void TTcpPort::TImpl::Take(tcp::socket socket) {
  if (Admitted(socket) && MadeNonBlocking(socket)) {
    std::make_shared<TSession>(*this, std::move(socket))->Read();
  } else {
    boost::system::error_code ignored;
    socket.close(ignored);
  }
}

bool TTcpPort::TImpl::MadeNonBlocking(tcp::socket& socket) {
  // A wake-up with nothing to read must not block the network's thread.
  boost::system::error_code error;
  socket.non_blocking(true, error);
  return !error;
}

bool TTcpPort::TImpl::Admitted(const tcp::socket& socket) const {
  if (!Admit) return true;
  boost::system::error_code error;
  const tcp::endpoint peer = socket.remote_endpoint(error);
  // A peer already gone, or not IPv4, is nobody the filter can name.
  if (error || !peer.address().is_v4()) return false;
  try {
    return Admit(peer.address().to_v4().to_uint());
  } catch (...) {
    // The network's thread must go on; a peer nobody could vouch for stays out.
    return false;
  }
}

void TTcpPort::TImpl::CloseConnections() {
  Listener.Close();
  for (TSession* session : Sessions) session->Close();
  Active = false;
  BoundPort = 0;
}

TTcpPort::TTcpPort(TNetworkCore& network, TExecute execute, TAdmit admit, TLogLine writeLog)
    : impl_(std::make_unique<TImpl>(network, std::move(execute), std::move(admit), std::move(writeLog))) {}

TTcpPort::~TTcpPort() {
  Stop(std::chrono::milliseconds(0));
  JoinAll();
  // A completion of the listener queued before it closed still names it: it runs before the
  // listener goes, and finds it closed.
  impl_->Network.RunOnNetworkThread([] {});
}

void TTcpPort::Start(uint16_t port, int backlog) {
  TImpl& impl = *impl_;
  if (impl.Active) throw std::runtime_error("The listener is already active.");
  // The network's thread does not touch the listener while it is closed.
  impl.Listener.Listen(tcp::endpoint(net::ip::address_v4::any(), port), backlog);
  impl.BoundPort = impl.Listener.Port();
  impl.Active = true;
  net::post(impl.Network.Io(),
            [&impl] { impl.Listener.Accept([&impl](tcp::socket socket) { impl.Take(std::move(socket)); }); });
}

bool TTcpPort::Active() const { return impl_->Active; }

uint16_t TTcpPort::Port() const { return impl_->BoundPort; }

bool TTcpPort::Stop(std::chrono::milliseconds wait) {
  TImpl& impl = *impl_;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  impl.Network.RunOnNetworkThread([&impl] { impl.CloseConnections(); });
  return impl.Network.Handlers().WaitIdle(deadline);
}

void TTcpPort::JoinAll() { impl_->OpenSessions.WaitNone(std::chrono::steady_clock::time_point::max()); }
