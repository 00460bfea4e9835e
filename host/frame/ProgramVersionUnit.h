#pragma once
// The version the About box shows, as the programs always have; the web door's /status gives
// the build's own version (VERSION) instead.
inline constexpr const char* ProgramVersion = "1.0.0.0";
