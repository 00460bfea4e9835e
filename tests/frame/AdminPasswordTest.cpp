#include "frame/AdminPasswordUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TTrimCase {
  const char* name;
  std::string typed;
  std::string expected;
};

class AdminPasswordTrim : public testing::TestWithParam<TTrimCase> {};

TEST_P(AdminPasswordTrim, RemovesBlanksAndControlBytesAtBothEnds) {
  EXPECT_EQ(TrimPassword(GetParam().typed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, AdminPasswordTrim,
    testing::Values(TTrimCase{"Nothing", "qorvex", "qorvex"},
                    TTrimCase{"BlanksBothEnds", "  qorvex  ", "qorvex"},
                    TTrimCase{"TabsAndLineEnds", "\tqorvex\r\n", "qorvex"},
                    TTrimCase{"ControlBytes", std::string("\x01\x1Fqorvex\0", 9), "qorvex"},
                    TTrimCase{"InnerBlankKept", " a b ", "a b"},
                    TTrimCase{"OnlyBlanks", " \t ", ""},
                    TTrimCase{"Empty", "", ""},
                    // Bytes above 0x7F are GBK text, never blanks.
                    TTrimCase{"ChineseKept", "\xC3\xDC\xC2\xEB ", "\xC3\xDC\xC2\xEB"},
                    TTrimCase{"DeleteKept", "\x7Fq\x7F", "\x7Fq\x7F"}),
    [](const testing::TestParamInfo<TTrimCase>& info) { return info.param.name; });

struct TPlainCase {
  const char* name;
  const char* typed;
  const char* stored;
  bool accepted;
};

class AdminPasswordPlain : public testing::TestWithParam<TPlainCase> {};

TEST_P(AdminPasswordPlain, ComparesByteForByte) {
  EXPECT_FALSE(IsHashedPassword(GetParam().stored));
  EXPECT_EQ(VerifyPassword(GetParam().typed, GetParam().stored), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdminPasswordPlain,
    testing::Values(TPlainCase{"Same", "qorvex", "qorvex", true},
                    TPlainCase{"FirstLetterUpper", "Qorvex", "qorvex", false},
                    TPlainCase{"AllUpper", "QORVEX", "qorvex", false},
                    TPlainCase{"Shorter", "qorve", "qorvex", false},
                    TPlainCase{"Longer", "qorvexx", "qorvex", false},
                    TPlainCase{"EmptyTyped", "", "qorvex", false},
                    TPlainCase{"BothEmpty", "", "", true},
                    TPlainCase{"LooksLikeAHashButIsNot", "$argon2id$plain", "$argon2id$plain", true}),
    [](const testing::TestParamInfo<TPlainCase>& info) { return info.param.name; });

TEST(AdminPassword, StoredFormIsAnArgon2idHashThatVerifiesOnlyTheSameText) {
  const std::string stored = MakeStoredPassword("Secret 1");
  EXPECT_TRUE(stored.starts_with("$argon2id$")) << stored;
  EXPECT_EQ(stored.find("Secret"), std::string::npos) << "the password itself is not stored";
  EXPECT_TRUE(IsHashedPassword(stored));
  EXPECT_TRUE(VerifyPassword("Secret 1", stored));
  EXPECT_FALSE(VerifyPassword("secret 1", stored));
  EXPECT_FALSE(VerifyPassword("Secret 1 ", stored));
  EXPECT_FALSE(VerifyPassword("", stored));
  EXPECT_FALSE(VerifyPassword(stored, stored)) << "the hash text is not the password";
}

TEST(AdminPassword, EachStoredFormHasAFreshSaltAndVerifies) {
  const std::string first = MakeStoredPassword("qorvex");
  const std::string second = MakeStoredPassword("qorvex");
  EXPECT_NE(first, second);
  EXPECT_TRUE(VerifyPassword("qorvex", first));
  EXPECT_TRUE(VerifyPassword("qorvex", second));
}

TEST(AdminPassword, EmptyPasswordCanBeStoredHashed) {
  const std::string stored = MakeStoredPassword("");
  EXPECT_TRUE(VerifyPassword("", stored));
  EXPECT_FALSE(VerifyPassword(" ", stored));
}

TEST(AdminPassword, ChinesePasswordInTheAnsiCodePage) {
  const std::string password = "\xC3\xDC\xC2\xEB";  // GBK text
  const std::string stored = MakeStoredPassword(password);
  EXPECT_TRUE(VerifyPassword(password, stored));
  EXPECT_FALSE(VerifyPassword("\xC3\xDC", stored));
}

TEST(AdminPassword, DamagedHashTextsArePlainText) {
  const std::string stored = MakeStoredPassword("qorvex");
  ASSERT_NE(stored.find("$v=19$"), std::string::npos) << stored;
  std::string badVersion = stored;
  badVersion.replace(badVersion.find("$v=19$"), 6, "$v=19;");
  const std::string cases[] = {
      "$argon2id$",
      "$argon2id$v=19$m=65536,t=2,p=1$",
      stored.substr(0, stored.rfind('$')),  // hash part missing
      badVersion,
      stored + "$extra",
      "$argon2i$" + stored.substr(10),  // another Argon2 variant's prefix
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(IsHashedPassword(text)) << text;
    EXPECT_TRUE(VerifyPassword(text, text)) << "taken as plain text: " << text;
    EXPECT_FALSE(VerifyPassword("qorvex", text)) << text;
  }
}

TEST(AdminPassword, ShippedDefaultIsQorvex) { EXPECT_EQ(DefaultAdminPassword(), "qorvex"); }

}  // namespace
