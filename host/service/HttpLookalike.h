#pragma once
// Whether a request on the TCP port is really an HTTP request: a browser's page can post to a
// local port, and the bytes before its body's 0x00 then carry the browser's request line and
// headers. A PMS speaks XML, which never begins like that.
#include <string_view>

// True when the request's first line is a method and a target followed by "HTTP/", or a line
// before the first '<' is a "Host:" header (in any case).
bool LooksLikeHttpRequest(std::string_view request);
