#pragma once
// Who may use the web door: the Host a request names must be the door's own loopback address
// (a page of another site that reached the door through DNS rebinding names its own host), and a
// request that carries Origin, as every page's fetch and WebSocket does, must come from an origin
// the administrator listed in WebOrigins or from the door's own pages. A request without Origin
// comes from a local program, not from a page, and is served as on the TCP port.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// "Invalid WebOrigins entry: <entry>".
class EWebOriginsError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class TWebAccess {
 public:
  // origins: WebOrigins as the settings hold it, entries separated by blanks or commas, each
  // exactly "scheme://host[:port]" as a browser sends it in Origin (http or https, lower case,
  // no default port, no path). Throws EWebOriginsError naming the first entry that is not such
  // an origin ("*" included), so that a typo never opens the door to every site.
  static std::vector<std::string> ParseOrigins(std::string_view origins);

  // port: the door's own port.
  TWebAccess(std::vector<std::string> origins, uint16_t port);

  // Host is "127.0.0.1:<port>", "localhost:<port>" or "[::1]:<port>".
  bool HostAllowed(std::string_view host) const;
  // The origin is listed, or is one of the door's own: http://127.0.0.1:<port>,
  // http://localhost:<port>, http://[::1]:<port>.
  bool OriginAllowed(std::string_view origin) const;

 private:
  std::vector<std::string> origins_;
  std::vector<std::string> hosts_;
};
