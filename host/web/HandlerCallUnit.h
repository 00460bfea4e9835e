#pragma once
// One request handed to a new handler of the run mode, as the TCP port hands it: the bytes
// before the first 0x00, decoded, to Handle; the reply the handler sends is kept instead of
// written to a socket.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Connection.h"
#include "service/RequestServiceUnit.h"

// The reply as the TCP port would send it before its 0x00 (UTF-8); none when the TCP port
// would close the connection without a reply (no reply sent, or the handler failed first).
// peer: whether the page or program that sent the request is still there, as the web door saw
// it; a request whose peer has gone before its handler starts is not carried out (none).
// writeLog: gets the one line of why when the handler could not read the request, as on the TCP port.
std::optional<std::string> CallHandler(const TRequestService::THandlerFactory& newHandler,
                                       std::string_view requestBytes, const TPeerToken& peer,
                                       const TRequestService::TLogLine& writeLog = {});
