#include "member/PcscReaderUnit.h"

#include <winscard.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

using TClock = std::chrono::steady_clock;

// One connection to the service, shared by the context, the cards connected through it and the
// calls running on it.
struct TPcscLink {
  explicit TPcscLink(TBoundedCalls& calls) : Calls(calls) {}

  // The threads its calls are made on; they outlive the link.
  TBoundedCalls& Calls;
  SCARDCONTEXT Context = 0;
  // A call on it ran out of time: the service may still be working on it.
  std::atomic<bool> Dead{false};
  // Calls still inside the library, and the releases that wait for them to end: a release
  // closes the connection's socket, and a call still reading from it would then read from
  // whatever connection the system gives that descriptor next, taking its replies.
  std::mutex Lock;
  int Running = 0;
  std::vector<std::function<LONG()>> Deferred;
  // When the caller's card call must end, whatever is left of a call's own limit.
  TClock::time_point Deadline = TClock::time_point::max();
};

namespace {

// The smart-card service's own words for a result where it has them (pcsc-lite), else its code.
std::string ResultText(LONG result) {
#ifdef _WIN32
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string("smart-card error ") + code;
#else
  return pcsc_stringify_error(result);
#endif
}

void Check(LONG result, const std::string& what) {
  if (result != SCARD_S_SUCCESS) throw EPcscError(what + ": " + ResultText(result));
}

// A call counted as running on its link from when it is handed to a thread until that thread
// lets go of it, made or not; the link's deferred releases are sent once none runs.
class TRunningCall {
 public:
  explicit TRunningCall(std::shared_ptr<TPcscLink> link) : link_(std::move(link)) {
    const std::lock_guard running(link_->Lock);
    ++link_->Running;
  }
  ~TRunningCall() {
    std::vector<std::function<LONG()>> deferred;
    {
      const std::lock_guard running(link_->Lock);
      if (--link_->Running == 0) deferred.swap(link_->Deferred);
    }
    for (const auto& release : deferred) release();
  }
  TRunningCall(const TRunningCall&) = delete;
  TRunningCall& operator=(const TRunningCall&) = delete;

 private:
  const std::shared_ptr<TPcscLink> link_;
};

// Runs call on the link's call threads and waits for it at most PcscCallLimit, and no later than
// the link's deadline; call owns or shares everything it touches. When the wait runs out the
// link is dead, the call throws, and undo (if given) releases what the call makes should it
// still succeed later. With every thread held by calls the service does not answer, later calls
// wait in turn and fail at their deadline; one given up on before a thread took it is never made.
LONG Bounded(const std::shared_ptr<TPcscLink>& link, const std::string& what, std::function<LONG()> call,
             std::function<void()> undo = {}) {
  TClock::time_point deadline = TClock::now() + PcscCallLimit;
  {
    const std::lock_guard hold(link->Lock);
    deadline = std::min(deadline, link->Deadline);
  }
  std::function<void(LONG)> late;
  if (undo)
    late = [undo = std::move(undo)](LONG result) {
      if (result == SCARD_S_SUCCESS) undo();
    };
  std::optional<LONG> result;
  try {
    // The count goes with the call, so that the thread, not this caller, sends deferred releases.
    result = link->Calls.CallWithin<LONG>(
        deadline, [running = std::make_shared<TRunningCall>(link), call = std::move(call)] { return call(); },
        std::move(late));
  } catch (const std::system_error& error) {
    throw EPcscError(what + ": " + error.what());
  }
  if (result) return *result;
  link->Dead = true;
  throw EPcscError(what + ": the smart-card service did not answer within " +
                   std::to_string(PcscCallLimit.count() / 1000) + " s");
}

// A call made when its result no longer matters: waited for (boundedly) on a live link, so that
// the next call finds it done; on a dead one, made without waiting once no call runs on it.
void Release(const std::shared_ptr<TPcscLink>& link, const char* what, std::function<LONG()> call) {
  if (link->Dead) {
    const std::lock_guard running(link->Lock);
    if (link->Running > 0) {
      link->Deferred.push_back(std::move(call));
      return;
    }
    // Cannot throw: a link is dead after a call on it ran out of time, so its threads have one.
    link->Calls.Run([call = std::move(call)] { call(); });
    return;
  }
  try {
    Bounded(link, what, std::move(call));
  } catch (const EPcscError&) {
    // Already given up on: nothing waits for a release.
  }
}

}  // namespace

TPcscContext::TPcscContext(TBoundedCalls& calls, std::chrono::steady_clock::time_point deadline)
    : link_(std::make_shared<TPcscLink>(calls)) {
  link_->Deadline = deadline;
  auto made = std::make_shared<SCARDCONTEXT>(0);
  Check(Bounded(
            link_, "smart-card service",
            [made] { return SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, made.get()); },
            [made] { SCardReleaseContext(*made); }),
        "smart-card service");
  link_->Context = *made;
}

TPcscContext::~TPcscContext() {
  const SCARDCONTEXT context = link_->Context;
  Release(link_, "closing the connection", [context] { return SCardReleaseContext(context); });
}

void TPcscContext::LimitTo(std::chrono::steady_clock::time_point deadline) {
  const std::lock_guard hold(link_->Lock);
  link_->Deadline = deadline;
}

bool TPcscContext::Valid() const {
  if (link_->Dead) return false;
  const SCARDCONTEXT context = link_->Context;
  try {
    return Bounded(link_, "smart-card service", [context] { return SCardIsValidContext(context); }) ==
           SCARD_S_SUCCESS;
  } catch (const EPcscError&) {
    return false;
  }
}

std::vector<TPcscReaderState> TPcscContext::Readers() const {
  // The names and states, filled by the call's thread.
  struct TListing {
    std::string Names;
    std::vector<std::string> Readers;
    std::vector<SCARD_READERSTATE> States;
    std::string Failed;
  };
  auto listing = std::make_shared<TListing>();
  const SCARDCONTEXT context = link_->Context;
  const LONG result = Bounded(link_, "list of readers", [listing, context]() -> LONG {
    DWORD length = 0;
    LONG result = SCardListReaders(context, nullptr, nullptr, &length);
    if (result != SCARD_S_SUCCESS) return result;
    listing->Names.assign(length, '\0');
    result = SCardListReaders(context, nullptr, listing->Names.data(), &length);
    if (result != SCARD_S_SUCCESS) return result;
    listing->Names.resize(length);
    // A double-null-terminated list of names.
    for (std::size_t at = 0; at < listing->Names.size() && listing->Names[at] != '\0';) {
      const std::size_t end = listing->Names.find('\0', at);
      listing->Readers.push_back(listing->Names.substr(at, end - at));
      at = end + 1;
    }
    if (listing->Readers.empty()) return SCARD_S_SUCCESS;
    listing->States.resize(listing->Readers.size());
    for (std::size_t i = 0; i < listing->Readers.size(); ++i) {
      listing->States[i].szReader = listing->Readers[i].c_str();
      listing->States[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    // A zero time-out only reports the states as they are.
    result = SCardGetStatusChange(context, 0, listing->States.data(), static_cast<DWORD>(listing->States.size()));
    if (result != SCARD_E_TIMEOUT && result != SCARD_S_SUCCESS) listing->Failed = "state of the readers";
    return result == SCARD_E_TIMEOUT ? SCARD_S_SUCCESS : result;
  });
  if (result == SCARD_E_NO_READERS_AVAILABLE) return {};
  Check(result, listing->Failed.empty() ? "list of readers" : listing->Failed);

  std::vector<TPcscReaderState> readers;
  for (std::size_t i = 0; i < listing->Readers.size(); ++i)
    readers.push_back({listing->Readers[i], (listing->States[i].dwEventState & SCARD_STATE_PRESENT) != 0 &&
                                                (listing->States[i].dwEventState & SCARD_STATE_MUTE) == 0});
  return readers;
}

std::unique_ptr<TPcscCard> TPcscContext::Connect(const std::string& readerName) const {
  struct TConnection {
    SCARDHANDLE Card = 0;
    DWORD Protocol = 0;
  };
  auto connection = std::make_shared<TConnection>();
  const SCARDCONTEXT context = link_->Context;
  Check(Bounded(
            link_, "card connection",
            [connection, context, readerName] {
              return SCardConnect(context, readerName.c_str(), SCARD_SHARE_EXCLUSIVE,
                                  SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &connection->Card, &connection->Protocol);
            },
            [connection] { SCardDisconnect(connection->Card, SCARD_LEAVE_CARD); }),
        "card connection");
  return std::make_unique<TPcscCard>(link_, static_cast<intptr_t>(connection->Card), connection->Protocol);
}

TPcscCard::TPcscCard(std::shared_ptr<TPcscLink> link, intptr_t card, unsigned long protocol)
    : link_(std::move(link)), card_(card), protocol_(protocol) {}

TPcscCard::~TPcscCard() {
  const auto card = static_cast<SCARDHANDLE>(card_);
  Release(link_, "releasing the card", [card] { return SCardDisconnect(card, SCARD_LEAVE_CARD); });
}

TBytes TPcscCard::Transmit(const TBytes& command) const {
  struct TExchange {
    TBytes Command;
    TBytes Response = TBytes(258);
    DWORD Length = 258;
  };
  auto exchange = std::make_shared<TExchange>();
  exchange->Command = command;
  const SCARD_IO_REQUEST* sendPci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
  const auto card = static_cast<SCARDHANDLE>(card_);
  Check(Bounded(link_, "card command",
                [exchange, card, sendPci] {
                  return SCardTransmit(card, sendPci, exchange->Command.data(),
                                       static_cast<DWORD>(exchange->Command.size()), nullptr,
                                       exchange->Response.data(), &exchange->Length);
                }),
        "card command");
  exchange->Response.resize(exchange->Length);
  return exchange->Response;
}

const TPcscReaderState* ChooseReader(const std::vector<TPcscReaderState>& readers, const std::string& readerFilter) {
  for (const TPcscReaderState& reader : readers)
    if (reader.CardPresent && reader.Name.find(readerFilter) != std::string::npos) return &reader;
  return nullptr;
}
