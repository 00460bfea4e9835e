#pragma once
// A PMS as the tests play it: connects to 127.0.0.1, sends bytes, reads what the service sends
// until it closes the connection. Every read is bounded (30 s), so a broken service fails a
// test instead of hanging it.
#ifdef _WIN32
#include <winsock2.h>
// A Winsock socket handle.
using TPmsSocket = SOCKET;
#else
#include <netinet/in.h>
// A socket descriptor.
using TPmsSocket = int;
#endif

#include <cstdint>
#include <optional>
#include <string>

// 127.0.0.1 at the port, as the socket calls take it.
sockaddr_in LoopbackAddress(uint16_t port);

// Whether a connection to the port can be opened now; it is closed at once, having sent nothing.
bool CanConnect(uint16_t port);
// Connects (from source, an IPv4 address of this machine) and sends bytes; the connection stays
// open both ways. Throws when it cannot connect.
TPmsSocket OpenRequest(uint16_t port, const std::string& bytes, const std::string& source = "127.0.0.1");
// Every byte received until the service closes; closes fd.
std::string ReadToClose(TPmsSocket fd);
// The reply: the bytes up to its 0x00 (without it), or none when the connection closed without
// a 0x00. Throws when bytes follow the 0x00. Closes fd.
std::optional<std::string> ReadReply(TPmsSocket fd);

// Sends one framed request (request, 0x00, then tail, which the service must never read).
std::optional<std::string> SendRequest(uint16_t port, const std::string& request, const std::string& tail = "");
// Sends one framed request from a socket bound to source, a loopback address other than
// 127.0.0.1 ("127.0.0.2") that stands for another machine.
std::optional<std::string> SendRequestFrom(const std::string& source, uint16_t port, const std::string& request);
// Sends raw bytes and then closes the sending side.
std::optional<std::string> SendBytes(uint16_t port, const std::string& bytes);
// Sends request and one 0x00 byte; every byte received, the reply's 0x00 included; nothing when
// no service listens.
std::string TcpExchange(uint16_t port, const std::string& request);

// A free TCP port on this machine, picked by binding port 0.
uint16_t FreePort();
// A free TCP port other than taken (a port already picked for something else).
uint16_t FreePortBeside(uint16_t taken);
