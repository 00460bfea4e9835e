#include "service/Listener.h"

#include <boost/asio/ip/v6_only.hpp>

#include "platform/DescriptorLimit.h"
#include "service/ListeningAddress.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;

bool AcceptFailedForWantOfDescriptors(const boost::system::error_code& error) {
  namespace errc = boost::system::errc;
  return error == net::error::no_descriptors || error == net::error::no_buffer_space ||
         error == net::error::no_memory || error == errc::too_many_files_open_in_system;
}

TListener::TListener(net::io_context& io, std::string door, std::size_t descriptorReserve, TWriteLine writeLog,
                     std::chrono::milliseconds shortageWait)
    : door_(std::move(door)),
      descriptorReserve_(descriptorReserve),
      writeLog_(std::move(writeLog)),
      shortageWait_(shortageWait),
      acceptor_(io),
      retry_(io) {}

void TListener::Listen(const tcp::endpoint& endpoint, int backlog) {
  boost::system::error_code error;
  acceptor_.open(endpoint.protocol(), error);
  if (error) throw EListenError("Could not open a socket. " + error.message(), false);
  HoldListeningAddress(acceptor_, error);
  if (!error && endpoint.address().is_v6()) acceptor_.set_option(net::ip::v6_only(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(backlog, error);
  if (!error) port_ = acceptor_.local_endpoint(error).port();
  if (error) {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    if (AddressTaken(error)) throw EListenError("Could not bind socket. Address and port are already in use.", true);
    throw EListenError("Could not bind socket. " + error.message(), false);
  }
}

void TListener::Accept(TAccepted accepted) {
  accepted_ = std::move(accepted);
  AcceptNext();
}

void TListener::Close() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
}

void TListener::NoteShortage(std::string error) {
  if (!shortage_) shortage_ = TShortage{std::chrono::steady_clock::now(), std::move(error)};
}

void TListener::AcceptNext() {
  acceptor_.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
    if (error == net::error::operation_aborted || !acceptor_.is_open()) return;  // closed
    if (AcceptFailedForWantOfDescriptors(error)) {
      // Accepting again at once would fail again at once: wait for descriptors to come free. The
      // log line waits too: the log needs a descriptor of its own to write it.
      NoteShortage(error.message());
      ++shortageWaits_;
      retry_.expires_after(shortageWait_);
      retry_.async_wait([this](const boost::system::error_code& waitError) {
        if (!waitError && acceptor_.is_open()) AcceptNext();
      });
      return;
    }
    if (!error && WithinDescriptorReserve(static_cast<uint64_t>(socket.native_handle()), descriptorReserve_)) {
      // Unlike a failed accept, this one took its connection out of the queue: the next is
      // taken at once, and the peer learns at once that it will not be served.
      NoteShortage("only the " + std::to_string(descriptorReserve_) + " descriptors kept in reserve were left");
      boost::system::error_code ignored;
      socket.close(ignored);
      return AcceptNext();
    }
    if (!error && shortage_) {
      const auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shortage_->Since);
      if (writeLog_)
        writeLog_(door_ + " could not accept connections for " + std::to_string(waited.count()) +
                  " ms: " + shortage_->Error);
      shortage_.reset();
    }
    // Any other failure (the peer reset its connection before it was taken) costs that
    // connection only; so does a failure of the door with the one taken.
    AcceptNext();
    if (!error) accepted_(std::move(socket));
  });
}
