#pragma once
// Windows holds GB18030 as code page 54936. Wine 8 lacks it: there code page 936 (GBK) stands in,
// and a character GBK lacks cannot be converted.
#include <windows.h>

inline constexpr UINT Gb18030CodePage = 54936;
inline constexpr UINT GbkCodePage = 936;

inline UINT AvailableGb18030CodePage() { return IsValidCodePage(Gb18030CodePage) ? Gb18030CodePage : GbkCodePage; }
