/*
 * Checks TextToBool against a table of texts, one test per row, quoting the text when a row fails.
 */
#include "platform/BoolText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TBoolCase {
  const char* Text;
  bool Expected;
};

// A number is true unless its value is zero, so "0e5" is false and "1e999", too large for a
// double, is true. Blanks may surround a number but not the word "true". Text that is neither
// reads as false.
const TBoolCase BoolCases[] = {
    {"1", true},      {"0", false},     {"-1", true},     {"2", true},       {"+0", false},   {"00", false},
    {"0.0", false},   {"0.5", true},    {".5", true},     {"1e3", true},     {"0e5", false},  {" 1 ", true},
    {" 0 ", false},   {"1e999", true},  {"True", true},   {"TRUE", true},    {"true", true},  {"tRuE", true},
    {"False", false}, {"FALSE", false}, {"", false},      {"yes", false},    {"Y", false},    {"on", false},
    {" true", false}, {"true ", false}, {"0x1", false},   {"inf", false},    {"nan", false},  {"1 1", false},
    {"--1", false},   {"1.", true},     {"-", false},     {".", false},      {"1e", false},   {"\xd5\xe6", false},
};

class BoolText : public testing::TestWithParam<TBoolCase> {};

TEST_P(BoolText, Reads) { EXPECT_EQ(TextToBool(GetParam().Text), GetParam().Expected) << "'" << GetParam().Text << "'"; }

INSTANTIATE_TEST_SUITE_P(Texts, BoolText, testing::ValuesIn(BoolCases));

}  // namespace
