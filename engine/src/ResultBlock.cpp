#include "ResultBlock.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>

#include "Gb18030.h"
#include "Vexlo.h"

namespace {

struct TResultItem {
  std::string_view Key;
  int32_t Offset;
};

using TLayout = std::span<const TResultItem>;

constexpr TResultItem CardItems[] = {
    {"Name", VEXLO_AT_NAME},           {"Sex", VEXLO_AT_SEX},
    {"Nation", VEXLO_AT_NATION},       {"BirthDate", VEXLO_AT_BIRTH_DATE},
    {"Address", VEXLO_AT_ADDRESS},     {"IdNumber", VEXLO_AT_ID_NUMBER},
    {"Authority", VEXLO_AT_AUTHORITY}, {"ValidFrom", VEXLO_AT_VALID_FROM},
    {"ValidTo", VEXLO_AT_VALID_TO},
};

// Identity documents (codes 1, 2, 6, 12); their keys are every key a document file may hold.
constexpr TResultItem IdDocumentItems[] = {
    {"Name", VEXLO_AT_NAME},             {"Sex", VEXLO_AT_SEX},
    {"Nation", VEXLO_AT_NATION},         {"BirthDate", VEXLO_AT_BIRTH_DATE},
    {"Address", VEXLO_AT_ADDRESS},       {"IdNumber", VEXLO_AT_ID_NUMBER},
    {"ValidFrom", VEXLO_AT_VALID_FROM},  {"ValidTo", VEXLO_AT_VALID_TO},
    {"DocNumber", VEXLO_AT_DOC_NUMBER},  {"Text1", VEXLO_AT_TEXT1},
    {"Text2", VEXLO_AT_TEXT2},           {"Text3", VEXLO_AT_TEXT3},
};

// Code 4 documents carry name and address at their own offsets and no ethnic group or identity number.
constexpr TResultItem Code4DocumentItems[] = {
    {"Name", VEXLO_AT_DOC_NAME},         {"Sex", VEXLO_AT_SEX},
    {"BirthDate", VEXLO_AT_BIRTH_DATE},  {"Address", VEXLO_AT_DOC_ADDRESS},
    {"ValidFrom", VEXLO_AT_VALID_FROM},  {"ValidTo", VEXLO_AT_VALID_TO},
    {"DocNumber", VEXLO_AT_DOC_NUMBER},  {"Text1", VEXLO_AT_TEXT1},
    {"Text2", VEXLO_AT_TEXT2},           {"Text3", VEXLO_AT_TEXT3},
};

const TResultItem* FindItem(TLayout layout, std::string_view key) {
  const auto found = std::find_if(layout.begin(), layout.end(), [&](const TResultItem& item) { return item.Key == key; });
  return found == layout.end() ? nullptr : &*found;
}

// Bytes from the item's offset to the next item of the layout, or to the end of the block.
size_t SlotSize(TLayout layout, int32_t offset) {
  int32_t next = VEXLO_RESULT_SIZE;
  for (const auto& item : layout)
    if (item.Offset > offset) next = std::min(next, item.Offset);
  return static_cast<size_t>(next - offset);
}

// Writes the values of layout's keys; keys in accepted but not in layout are left out.
void Fill(uint8_t* block, TLayout layout, TLayout accepted, const TKeyValues& values) {
  for (const auto& [key, value] : values) {
    if (FindItem(accepted, key) == nullptr) throw std::runtime_error("unknown key " + key);
    const TResultItem* item = FindItem(layout, key);
    if (item == nullptr) continue;
    const std::string text = Utf8ToGb18030(value);
    if (text.size() + 1 > SlotSize(layout, item->Offset)) throw std::runtime_error("value too long for " + key);
    std::memcpy(block + item->Offset, text.c_str(), text.size() + 1);
  }
}

}  // namespace

void FillCardResult(uint8_t* block, const TKeyValues& card) { Fill(block, CardItems, CardItems, card); }

bool IsDocumentCode(int32_t docCode) {
  return docCode == 1 || docCode == 2 || docCode == 4 || docCode == 6 || docCode == 12;
}

void FillDocumentResult(uint8_t* block, int32_t docCode, const TKeyValues& document) {
  if (!IsDocumentCode(docCode)) throw std::runtime_error("unknown document code");
  const TLayout layout = docCode == 4 ? TLayout(Code4DocumentItems) : TLayout(IdDocumentItems);
  Fill(block, layout, IdDocumentItems, document);
}
