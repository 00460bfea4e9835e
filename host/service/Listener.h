#pragma once
// One listening socket of a door: binds with this system's address options, takes the
// connections that come and hands each to the door. When the system has no descriptor (or no
// buffer) to give for a new connection, it tries again only after a short wait, and says so in
// one line once it can take connections again; any other failed accept (a connection reset
// before it was taken, for instance) costs that connection only, and the next is taken at once.
// A door keeps a reserve of descriptors: a connection that would leave fewer free is closed at
// once, as a shortage, so that the log, the store and the photo can still open their files.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/WriteLine.h"

// Why a door could not listen, with the text its start shows.
class EListenError : public std::runtime_error {
 public:
  EListenError(const std::string& text, bool addressTaken) : std::runtime_error(text), addressTaken_(addressTaken) {}
  // Another socket holds the address and port.
  bool AddressTaken() const { return addressTaken_; }

 private:
  bool addressTaken_;
};

// Whether a failed accept is the system's shortage of descriptors or buffers, which a retry at
// once would only meet again.
bool AcceptFailedForWantOfDescriptors(const boost::system::error_code& error);

// The descriptors each door leaves free. The TCP port leaves more than the web door, so that
// peers holding all the TCP port takes leave the web door room for its connections (its /status
// among them), and what both leave is there for the log, the store and the photo.
inline constexpr std::size_t TcpPortDescriptorReserve = 96;
inline constexpr std::size_t WebDoorDescriptorReserve = 32;

class TListener {
 public:
  // Runs on the io_context's thread with each connection taken.
  using TAccepted = std::function<void(boost::asio::ip::tcp::socket socket)>;

  // door: how the line about a shortage names the door ("TCP port", "Web door").
  // descriptorReserve: how many descriptors a connection kept must leave free.
  // shortageWait: how long a try waits after the system had no descriptor to give.
  TListener(boost::asio::io_context& io, std::string door, std::size_t descriptorReserve, TWriteLine writeLog,
            std::chrono::milliseconds shortageWait = std::chrono::milliseconds(100));

  TListener(const TListener&) = delete;
  TListener& operator=(const TListener&) = delete;

  // Opens, binds and listens at endpoint (port 0 picks a free port); an IPv6 endpoint takes
  // IPv6 alone. Throws EListenError. Not while accepting.
  void Listen(const boost::asio::ip::tcp::endpoint& endpoint, int backlog);
  // Starts taking connections; io_context's thread, or before it runs.
  void Accept(TAccepted accepted);
  // Stops taking connections and closes the socket; io_context's thread, or while it does not run.
  void Close();

  bool Open() const { return acceptor_.is_open(); }
  // The bound port, once listening.
  uint16_t Port() const { return port_; }
  // How many times accepting has waited for descriptors since the start (any thread).
  std::size_t ShortageWaits() const { return shortageWaits_; }

 private:
  void AcceptNext();
  // Notes the start of a shortage; its line is written once a connection is kept again.
  void NoteShortage(std::string error);

  const std::string door_;
  const std::size_t descriptorReserve_;
  const TWriteLine writeLog_;
  const std::chrono::milliseconds shortageWait_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  TAccepted accepted_;
  uint16_t port_ = 0;
  std::atomic<std::size_t> shortageWaits_{0};
  // Since when, and why, accepting has failed for want of descriptors.
  struct TShortage {
    std::chrono::steady_clock::time_point Since;
    std::string Error;
  };
  std::optional<TShortage> shortage_;
};
