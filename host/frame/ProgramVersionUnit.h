#pragma once
// The programs' version, as the About box and the web door's status give it.
inline constexpr const char* ProgramVersion = "1.0.0.0";
