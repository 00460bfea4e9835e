/*
 * Reads and writes member records on a MIFARE Classic card through a PC/SC reader. DoReadCard and
 * DoWriteCard hand their work to OnCard, which finds the channel's sectors, reads the key,
 * connects and runs the work on a TMifareCard. Errors inside the work travel as exceptions, which
 * OnCard turns into a log line and false. The calls share the context in context_: Context() makes
 * it on demand and Fail drops it, so the call after a failure starts with a new one.
 */
#include "member/PcscMemberUnit.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "member/PcscKeyFileUnit.h"
#include "platform/CodePage.h"

namespace {

// The constructor of TMifareCard loads the key into this slot and Authenticate names the same
// slot, so the two must agree.
constexpr uint8_t KeySlot = 0;
constexpr uint8_t KeyTypeA = 0x60;

class EMifareError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Two upper-case digits a byte, so the bytes 63 00 become "6300"; the third char of the buffer
// holds the terminating zero.
std::string Hex(const uint8_t* data, std::size_t size) {
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", data[i]);
    text += digits;
  }
  return text;
}

std::string Ansi(const char8_t* text) { return Utf8ToAnsi(std::u8string_view(text)); }

}  // namespace

// The storage-card commands of a PC/SC reader on one MIFARE Classic card. A block is read or
// written only after its sector was authenticated with key A.
class TMifareCard {
 public:
  // A refused key load throws, so a TMifareCard exists only once the reader has accepted the key.
  // The card reference is kept, so the connection must outlive this object.
  TMifareCard(const TPcscCard& card, const TMifareKey& key) : card_(card) {
    TBytes load = {0xFF, 0x82, 0x00, KeySlot, 0x06};
    load.insert(load.end(), key.begin(), key.end());
    Command(load, "loading the key");
  }

  TBytes Read(const TCopySectors& sectors) {
    TBytes bytes;
    for (const int block : CopyBlocks(sectors)) {
      Authenticate(block);
      const TBytes data = Command({0xFF, 0xB0, 0x00, static_cast<uint8_t>(block), BlockSize},
                                  "reading block " + std::to_string(block));
      if (data.size() != BlockSize) throw EMifareError("reading block " + std::to_string(block) + " gave a short block");
      bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
  }

  // Both copies of a record as the card holds them.
  std::array<std::optional<TMemberCopy>, 2> ReadCopies(const std::array<TCopySectors, 2>& sectors) {
    // The index of a copy here is the index of its sectors, which lets PlanWrite's Copy and
    // NewestCopy's result pick either. A copy that does not decode becomes none, while a refused
    // command throws.
    return {DecodeCopy(Read(sectors[0])), DecodeCopy(Read(sectors[1]))};
  }

  // Needs 16 bytes for each block of the copy, 96 for its six blocks: the offset runs 0, 16 and so
  // on to 80, and nothing here checks the length.
  void Write(const TCopySectors& sectors, const TBytes& bytes) {
    std::size_t at = 0;
    for (const int block : CopyBlocks(sectors)) {
      Authenticate(block);
      TBytes update = {0xFF, 0xD6, 0x00, static_cast<uint8_t>(block), BlockSize};
      update.insert(update.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + BlockSize));
      Command(update, "writing block " + std::to_string(block));
      at += BlockSize;
    }
  }

 private:
  void Authenticate(int block) {
    const int sector = block / 4;
    // Blocks 4, 5 and 6 all give sector 1, so a copy of six blocks in two sectors costs two
    // authentications, not six.
    if (sector == authenticatedSector_) return;
    // Forgotten before the command, so that a refused authentication, which throws, never leaves a
    // sector marked as open.
    authenticatedSector_ = -1;
    Command({0xFF, 0x86, 0x00, 0x00, 0x05, 0x01, 0x00, static_cast<uint8_t>(block), KeyTypeA, KeySlot},
            "authenticating sector " + std::to_string(sector) + " with key A at block " + std::to_string(block));
    authenticatedSector_ = sector;
  }

  // The response's data; throws unless the status word is 90 00.
  TBytes Command(const TBytes& command, const std::string& what) const {
    TBytes response = card_.Transmit(command);
    // The size is tested first because the status word is the last two bytes. A good block read is
    // 18 bytes long and leaves 16 once the status is cut off.
    if (response.size() < 2 || response[response.size() - 2] != 0x90 || response.back() != 0x00) {
      const std::string status = response.size() < 2 ? "no status" : "status " + Hex(response.data() + response.size() - 2, 2);
      throw EMifareError(what + " refused (" + status + ")");
    }
    response.resize(response.size() - 2);
    return response;
  }

  const TPcscCard& card_;
  int authenticatedSector_ = -1;
};

// No reader is contacted here; the context is made when first needed.
TPcscMember::TPcscMember(std::string folder, std::string readerFilter, TLogFile& logFile,
                         std::function<void(TPcscMember&)> showOptionsDialog)
    : TBaseMember(PcscCallLimit),
      folder_(std::move(folder)),
      readerFilter_(std::move(readerFilter)),
      logFile_(logFile),
      showOptionsDialog_(std::move(showOptionsDialog)) {}

TPcscMember::~TPcscMember() = default;

void TPcscMember::DoShowOptions() {
  if (showOptionsDialog_) showOptionsDialog_(*this);
}

void TPcscMember::DoOpenPort() {
  try {
    Context();
  } catch (const EPcscError& error) {
    Fail(error.what());
  }
}

void TPcscMember::DoClosePort() { context_.reset(); }

void TPcscMember::DoBeep() {
  try {
    const std::unique_ptr<TPcscCard> card = ConnectCard();
    // Buzzer on for 100 ms, once, the lights as they are.
    card->Transmit({0xFF, 0x00, 0x40, 0x00, 0x04, 0x01, 0x00, 0x01, 0x01});
  } catch (const EPcscError&) {
    // No reader, no card or a reader without the command: there is nothing to sound.
  }
}

bool TPcscMember::DoWriteCard(const std::string& cardNo, const std::string& value2, const std::string& value3,
                              const std::string& value4, int32_t channel) {
  return OnCard(channel, [&](TMifareCard& card, const std::array<TCopySectors, 2>& sectors) {
    // Both copies must be read before anything is written, since the plan keeps the score and any
    // text passed in empty, and chooses which copy to overwrite.
    const std::optional<TCopyWrite> write = PlanWrite(card.ReadCopies(sectors), cardNo, value2, value3, value4);
    if (!write)
      throw EMifareError(Ansi(u8"卡号、密码、有效期和姓名合计超过 ") + std::to_string(MaxTextBytes - 4) + Ansi(u8" 字节"));
    card.Write(sectors[write->Copy], write->Bytes);
    // Success is reported only after the copy reads back byte for byte. On a mismatch the call
    // fails, and the other copy has not been touched.
    if (card.Read(sectors[write->Copy]) != write->Bytes) throw EMifareError(Ansi(u8"写入后读回的记录不一致"));
  });
}

bool TPcscMember::DoReadCard(bool /*requestFlag*/, std::string& cardNo, std::string& password,
                             std::string& expireDate, std::string& guestName, std::string& score, int32_t channel) {
  return OnCard(channel, [&](TMifareCard& card, const std::array<TCopySectors, 2>& sectors) {
    const auto copies = card.ReadCopies(sectors);
    const std::optional<int> newest = NewestCopy(copies);
    if (!newest) throw EMifareError(Ansi(u8"卡上没有有效的会员记录"));
    const TMemberRecord& record = copies[*newest]->Record;
    // Reached only when a copy is valid, so a failure leaves the out-values as
    // TBaseMember::ReadCard emptied them.
    cardNo = record.CardNo;
    password = record.Password;
    expireDate = record.ExpireDate;
    guestName = record.GuestName;
    score = std::to_string(record.Score);
  });
}

bool TPcscMember::OnCard(int32_t channel, const TCardWork& work) {
  const auto sectors = RecordSectors(channel);
  if (!sectors) return Fail(Ansi(u8"没有这个卡类型: ") + std::to_string(channel));
  try {
    // Read again for every card call, so a changed key file counts from the next call on; a
    // refused one ends the call before the reader is contacted.
    const TMemberKey key = ReadMemberKey(folder_);
    const std::unique_ptr<TPcscCard> connection = ConnectCard();
    TMifareCard card(*connection, key.Key);
    work(card, *sectors);
    return true;
  } catch (const std::runtime_error& error) {
    // Unwinding has already destroyed the card connection here, so it is gone before Fail drops
    // the context.
    return Fail(error.what());
  }
}

// The key file and the reader are looked at separately, so a refused key still lets the readers be
// listed. Errors go into the returned status instead of the log.
TPcscMemberStatus TPcscMember::Status() {
  TPcscMemberStatus status;
  try {
    const TMemberKey key = ReadMemberKey(folder_);
    status.KeyFile = key.FromFile ? Ansi(u8"使用 member.key 的密钥") : Ansi(u8"无 member.key，使用出厂密钥");
  } catch (const EMemberKeyError& error) {
    status.KeyFile = Ansi(u8"member.key 被拒绝: ") + error.what();
  }
  try {
    status.Readers = Context().Readers();
    const TPcscReaderState* chosen = ChooseReader(status.Readers, readerFilter_);
    if (chosen == nullptr) return status;
    status.ChosenReader = chosen->Name;
    const std::unique_ptr<TPcscCard> card = Context().Connect(chosen->Name);
    const TBytes uid = card->Transmit({0xFF, 0xCA, 0x00, 0x00, 0x00});
    // More than two bytes means at least one UID byte before the status word; a 6-byte answer
    // gives a UID of 8 hex digits. Otherwise CardUid stays unset.
    if (uid.size() > 2 && uid[uid.size() - 2] == 0x90 && uid.back() == 0x00) status.CardUid = Hex(uid.data(), uid.size() - 2);
  } catch (const EPcscError& error) {
    context_.reset();
    status.Error = error.what();
  }
  return status;
}

const TPcscContext& TPcscMember::Context() {
  // A card call ends by its deadline, all its calls to the service together.
  if (context_) context_->LimitTo(CallDeadline());
  // A context that is no longer valid is replaced within the same call, so the caller need not
  // open the port again.
  if (context_ && !context_->Valid()) context_.reset();
  if (!context_) context_ = std::make_unique<TPcscContext>(calls_, CallDeadline());
  return *context_;
}

std::unique_ptr<TPcscCard> TPcscMember::ConnectCard() {
  // Kept in a local until the end, because chosen is used after the search and must not outlive
  // the list.
  const std::vector<TPcscReaderState> readers = Context().Readers();
  if (readers.empty()) throw EPcscError(Ansi(u8"没有读卡器"));
  const TPcscReaderState* chosen = ChooseReader(readers, readerFilter_);
  if (chosen == nullptr && readerFilter_.empty()) throw EPcscError(Ansi(u8"读卡器上没有卡"));
  if (chosen == nullptr) {
    // Separates a matching reader without a card from no matching reader at all, so that the log
    // says which one to look for.
    const bool named = std::any_of(readers.begin(), readers.end(), [this](const TPcscReaderState& reader) {
      return reader.Name.find(readerFilter_) != std::string::npos;
    });
    throw EPcscError(named ? Ansi(u8"名称含 \"") + readerFilter_ + Ansi(u8"\" 的读卡器上没有卡")
                           : Ansi(u8"没有名称含 \"") + readerFilter_ + Ansi(u8"\" 的读卡器"));
  }
  return Context().Connect(chosen->Name);
}

// Returns false so that a card call can log and fail in a single return statement.
bool TPcscMember::Fail(const std::string& message) {
  context_.reset();
  logFile_.WriteLog(Ansi(u8"会员卡读写器: ") + message);
  return false;
}
