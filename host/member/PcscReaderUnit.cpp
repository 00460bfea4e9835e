#include "member/PcscReaderUnit.h"

#include <winscard.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using TClock = std::chrono::steady_clock;

// One connection to the service, shared by the context, the cards connected through it and the
// calls running on it.
struct TPcscLink {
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

struct TPendingCall {
  std::mutex Lock;
  std::condition_variable Finished;
  bool Done = false;
  bool Abandoned = false;
  LONG Result = SCARD_S_SUCCESS;
};

// The threads that make the calls to the service: a few, made once and kept for the process.
// A call that a service which does not answer holds keeps its thread until the service answers;
// with every thread held, later calls wait in the queue and fail at their deadline, and a call
// given up on before a thread took it is never made.
class TCallThreads {
 public:
  static constexpr int Count = 4;

  static TCallThreads& Shared() {
    // Never destroyed: a thread may still wait for the service when the program ends.
    static TCallThreads* const threads = new TCallThreads();
    return *threads;
  }

  void Run(std::function<void()> job) {
    {
      const std::lock_guard hold(lock_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  TCallThreads() {
    for (int i = 0; i < Count; ++i) std::thread([this] { Serve(); }).detach();
  }

  void Serve() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock hold(lock_);
        wake_.wait(hold, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
};

// Runs call on one of the call threads and waits for it at most PcscCallLimit, and no later than
// the link's deadline; call owns or shares everything it touches. When the wait runs out the
// link is dead, the call throws, and undo (if given) releases what the call makes should it
// still succeed later.
LONG Bounded(const std::shared_ptr<TPcscLink>& link, const std::string& what, std::function<LONG()> call,
             std::function<void()> undo = {}) {
  auto pending = std::make_shared<TPendingCall>();
  TClock::time_point deadline = TClock::now() + PcscCallLimit;
  {
    const std::lock_guard running(link->Lock);
    ++link->Running;
    deadline = std::min(deadline, link->Deadline);
  }
  TCallThreads::Shared().Run([link, pending, call = std::move(call), undo = std::move(undo)] {
    bool abandoned = false;
    {
      const std::lock_guard hold(pending->Lock);
      abandoned = pending->Abandoned;
    }
    const LONG result = abandoned ? SCARD_E_TIMEOUT : call();
    std::unique_lock hold(pending->Lock);
    pending->Done = true;
    pending->Result = result;
    pending->Finished.notify_all();
    const bool undoing = pending->Abandoned && !abandoned && result == SCARD_S_SUCCESS && undo;
    hold.unlock();
    if (undoing) undo();
    std::vector<std::function<LONG()>> deferred;
    {
      const std::lock_guard running(link->Lock);
      if (--link->Running == 0) deferred.swap(link->Deferred);
    }
    for (const auto& release : deferred) release();
  });
  std::unique_lock hold(pending->Lock);
  if (pending->Finished.wait_until(hold, deadline, [&] { return pending->Done; })) return pending->Result;
  pending->Abandoned = true;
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
    TCallThreads::Shared().Run([call = std::move(call)] { call(); });
    return;
  }
  try {
    Bounded(link, what, std::move(call));
  } catch (const EPcscError&) {
    // Already given up on: nothing waits for a release.
  }
}

}  // namespace

TPcscContext::TPcscContext(std::chrono::steady_clock::time_point deadline) : link_(std::make_shared<TPcscLink>()) {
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
