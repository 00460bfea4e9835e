#pragma once
// One request handed to a new handler of the run mode, as the TCP service hands it: the bytes
// before the first 0x00, decoded, to Handle; the reply the handler sends is kept instead of
// written to a socket.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "service/RequestServiceUnit.h"

// The reply as the TCP service would send it before its 0x00 (UTF-8); none when the TCP service
// would close the connection without a reply (no reply sent, or the handler failed first).
// peerClosed tells the handler whether the page or program that sent the request has gone.
std::optional<std::string> CallHandler(const TRequestService::THandlerFactory& newHandler,
                                       std::string_view requestBytes, std::function<bool()> peerClosed);
