#include "member/PcscReaderUnit.h"

#include <winscard.h>

namespace {

void Check(LONG result, const char* what) {
  if (result != SCARD_S_SUCCESS)
    throw EPcscError(std::string(what) + ": " + pcsc_stringify_error(result));
}

}  // namespace

TPcscContext::TPcscContext() {
  SCARDCONTEXT context = 0;
  Check(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context), "smart-card service");
  context_ = static_cast<intptr_t>(context);
}

TPcscContext::~TPcscContext() { SCardReleaseContext(static_cast<SCARDCONTEXT>(context_)); }

bool TPcscContext::Valid() const {
  return SCardIsValidContext(static_cast<SCARDCONTEXT>(context_)) == SCARD_S_SUCCESS;
}

std::vector<TPcscReaderState> TPcscContext::Readers() const {
  const auto context = static_cast<SCARDCONTEXT>(context_);
  DWORD length = 0;
  LONG result = SCardListReaders(context, nullptr, nullptr, &length);
  if (result == SCARD_E_NO_READERS_AVAILABLE) return {};
  Check(result, "list of readers");
  std::string names(length, '\0');
  result = SCardListReaders(context, nullptr, names.data(), &length);
  if (result == SCARD_E_NO_READERS_AVAILABLE) return {};
  Check(result, "list of readers");
  names.resize(length);

  // A double-null-terminated list of names.
  std::vector<TPcscReaderState> readers;
  for (std::size_t at = 0; at < names.size() && names[at] != '\0';) {
    const std::size_t end = names.find('\0', at);
    readers.push_back({names.substr(at, end - at), false});
    at = end + 1;
  }
  if (readers.empty()) return readers;

  std::vector<SCARD_READERSTATE> states(readers.size());
  for (std::size_t i = 0; i < readers.size(); ++i) {
    states[i].szReader = readers[i].Name.c_str();
    states[i].dwCurrentState = SCARD_STATE_UNAWARE;
  }
  // A zero time-out only reports the states as they are.
  result = SCardGetStatusChange(context, 0, states.data(), static_cast<DWORD>(states.size()));
  if (result != SCARD_E_TIMEOUT) Check(result, "state of the readers");
  for (std::size_t i = 0; i < readers.size(); ++i)
    readers[i].CardPresent = (states[i].dwEventState & SCARD_STATE_PRESENT) != 0 &&
                             (states[i].dwEventState & SCARD_STATE_MUTE) == 0;
  return readers;
}

std::unique_ptr<TPcscCard> TPcscContext::Connect(const std::string& readerName) const {
  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  Check(SCardConnect(static_cast<SCARDCONTEXT>(context_), readerName.c_str(), SCARD_SHARE_EXCLUSIVE,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol),
        "card connection");
  return std::make_unique<TPcscCard>(static_cast<intptr_t>(card), protocol);
}

TPcscCard::TPcscCard(intptr_t card, unsigned long protocol) : card_(card), protocol_(protocol) {}

TPcscCard::~TPcscCard() { SCardDisconnect(static_cast<SCARDHANDLE>(card_), SCARD_LEAVE_CARD); }

TBytes TPcscCard::Transmit(const TBytes& command) const {
  const SCARD_IO_REQUEST* sendPci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
  TBytes response(258);
  DWORD length = static_cast<DWORD>(response.size());
  Check(SCardTransmit(static_cast<SCARDHANDLE>(card_), sendPci, command.data(), static_cast<DWORD>(command.size()),
                      nullptr, response.data(), &length),
        "card command");
  response.resize(length);
  return response;
}

const TPcscReaderState* ChooseReader(const std::vector<TPcscReaderState>& readers, const std::string& readerFilter) {
  for (const TPcscReaderState& reader : readers)
    if (reader.CardPresent && reader.Name.find(readerFilter) != std::string::npos) return &reader;
  return nullptr;
}
