#pragma once
// How a door's listening socket holds its address, the same on both systems in what it means:
// this program alone listens at the port, and a restart can listen again at once.
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>

#ifdef _WIN32
#include <winsock2.h>
#endif

// Sets the options for an opened acceptor before its bind. On Linux SO_REUSEADDR lets a
// restart bind past the last run's connections in TIME_WAIT, and a port that another socket
// listens at stays refused. On Windows SO_REUSEADDR would let this socket take a port another
// program listens at (and another take ours), so the port is held with SO_EXCLUSIVEADDRUSE
// instead; connections in TIME_WAIT do not keep a listener from its port there.
inline void HoldListeningAddress(boost::asio::ip::tcp::acceptor& acceptor, boost::system::error_code& error) {
#ifdef _WIN32
  const BOOL exclusive = TRUE;
  if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                   sizeof exclusive) != 0)
    error.assign(::WSAGetLastError(), boost::system::system_category());
#else
  acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
#endif
}

// Whether a bind failed because another socket holds the port. Windows says so with
// WSAEADDRINUSE or, where the holder has the port for itself (SO_EXCLUSIVEADDRUSE), WSAEACCES.
inline bool AddressTaken(const boost::system::error_code& error) {
#ifdef _WIN32
  if (error == boost::asio::error::access_denied) return true;
#endif
  return error == boost::asio::error::address_in_use;
}
