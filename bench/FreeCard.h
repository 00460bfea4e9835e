#pragma once
// The one card on the near-free engine's reader, and the police reply the program gives for it.
// The reference server sends that same reply, so both servers put the same bytes on the wire.
#include <cstdint>

#include "Vexlo.h"

struct TFreeCardItem {
  int32_t Offset;     // in the engine's result block
  const char* Text;   // GB18030, NUL-terminated
};

// 张伟, 男, 汉, 北京市东城区景山前街4号 in GBK.
inline constexpr TFreeCardItem FreeCardItems[] = {
    {VEXLO_AT_NAME, "\xD5\xC5\xCE\xB0"},
    {VEXLO_AT_SEX, "\xC4\xD0"},
    {VEXLO_AT_NATION, "\xBA\xBA"},
    {VEXLO_AT_BIRTH_DATE, "19800101"},
    {VEXLO_AT_ADDRESS,
     "\xB1\xB1\xBE\xA9\xCA\xD0\xB6\xAB\xB3\xC7\xC7\xF8\xBE\xB0\xC9\xBD\xC7\xB0\xBD\xD6" "4\xBA\xC5"},
    {VEXLO_AT_ID_NUMBER, "110101198001010010"},
    {VEXLO_AT_AUTHORITY, "\xB1\xB1\xBE\xA9\xCA\xD0\xB9\xAB\xB0\xB2\xBE\xD6"},  // 北京市公安局
    {VEXLO_AT_VALID_FROM, "20200101"},
    {VEXLO_AT_VALID_TO, "20400101"},
};

// The program's reply for that card, UTF-8, without its 0x00.
inline constexpr char FreeCardReply[] =
    "<PoliceResponse><Guest><RoomNo></RoomNo><EnterTime></EnterTime><IdCardTypeID>11</IdCardTypeID>"
    "<IdCardNo>110101198001010010</IdCardNo><Name>\u5F20\u4F1F</Name><Nationality>\u6C49</Nationality>"
    "<GenderID>0</GenderID><SalutationID>1</SalutationID><CountryCode></CountryCode>"
    "<ProvinceCode></ProvinceCode><Address>\u5317\u4EAC\u5E02\u4E1C\u57CE\u533A\u666F\u5C71\u524D\u8857"
    "4\u53F7</Address><Birthday>19800101</Birthday></Guest></PoliceResponse>";
