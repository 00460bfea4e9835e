// A scripted scanner engine for the adapter's tests, built as the engine library (libVexlo.so, Vexlo.dll). Each test copies it into
// a folder of its own and scripts it with files beside it:
//
//   load-result, read-result, scan-result, calibrate-result
//                  decimal result of lLoadIdcardLibrary, lReadRFID, lScanAndRecogFile and
//                  lCalibrateScanner (0 when absent)
//   block.txt      lines "<offset>=<raw bytes>": what lReadRFID and lScanAndRecogFile write into the
//                  result block, each text with a NUL after it
//   photo.bin      the photo lReadRFID writes to the file it is given (none when absent)
//   skip-ImgA, skip-image
//                  present: lScanAndRecogFile leaves out the first or the second image
//   calls.log      appended: one line per call of a function the adapter calls, with its arguments,
//                  and "unloaded" when the library is unloaded
//
// Built once with all twelve functions and once without lGetVidPidSN (FAKE_ENGINE_WITHOUT_VIDPIDSN).
#include "Vexlo.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

std::filesystem::path EngineFolder() {
#ifdef _WIN32
  HMODULE engine = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&EngineFolder), &engine);
  wchar_t file[MAX_PATH];
  GetModuleFileNameW(engine, file, MAX_PATH);
  return std::filesystem::path(file).parent_path();
#else
  Dl_info info{};
  dladdr(reinterpret_cast<const void*>(&EngineFolder), &info);
  return std::filesystem::absolute(info.dli_fname).parent_path();
#endif
}

std::string ReadEngineFile(const char* name) {
  std::ifstream in(EngineFolder() / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool EngineFileExists(const char* name) { return std::filesystem::exists(EngineFolder() / name); }

intptr_t ScriptedResult(const char* name) {
  const std::string text = ReadEngineFile(name);
  return text.empty() ? 0 : std::stoll(text);
}

void LogCall(const std::string& line) {
  std::ofstream(EngineFolder() / "calls.log", std::ios::app | std::ios::binary) << line << '\n';
}

void FillBlock(void* result) {
  std::istringstream lines(ReadEngineFile("block.txt"));
  std::string line;
  while (std::getline(lines, line)) {
    const auto equals = line.find('=');
    const size_t offset = std::stoul(line.substr(0, equals));
    const std::string text = line.substr(equals + 1);
    std::memcpy(static_cast<char*>(result) + offset, text.c_str(), text.size() + 1);
  }
}

void CopyFile(const char* from, const char* to) {
  std::ofstream(to, std::ios::binary) << ReadEngineFile(from);
}

// Calls inside the engine at this moment: the adapter must never let two in at once.
std::atomic<int> CallsInside{0};
// Deliberately unguarded: ThreadSanitizer reports it if two calls ever run together.
int ReadCount = 0;

struct TOneCallAtATime {
  TOneCallAtATime() {
    if (CallsInside.fetch_add(1) != 0) LogCall("overlap");
  }
  ~TOneCallAtATime() { CallsInside.fetch_sub(1); }
};

__attribute__((destructor)) void EngineUnloaded() { LogCall("unloaded"); }

}  // namespace

extern "C" {

int32_t VEXLO_CALL lLoadIdcardLibrary(void) {
  TOneCallAtATime guard;
  LogCall("lLoadIdcardLibrary");
  return static_cast<int32_t>(ScriptedResult("load-result"));
}

int32_t VEXLO_CALL lReadRFID(void* result, const char* photoFile) {
  TOneCallAtATime guard;
  ++ReadCount;
  LogCall(std::string("lReadRFID ") + photoFile);
  const auto scripted = static_cast<int32_t>(ScriptedResult("read-result"));
  FillBlock(result);
  if (EngineFileExists("photo.bin")) CopyFile("photo.bin", photoFile);
  return scripted;
}

int32_t VEXLO_CALL lScanAndRecogFile(const char* imageAPath, const char* imagePath, int32_t docCode, void* result,
                          int32_t* scanParams) {
  TOneCallAtATime guard;
  std::string line = std::string("lScanAndRecogFile ") + imageAPath + " " + imagePath + " " + std::to_string(docCode);
  for (int i = 0; i < VEXLO_SCAN_PARAM_COUNT; ++i) line += " " + std::to_string(scanParams[i]);
  LogCall(line);
  FillBlock(result);
  if (!EngineFileExists("skip-ImgA")) std::ofstream(imageAPath) << "ImgA";
  if (!EngineFileExists("skip-image")) std::ofstream(imagePath) << "image";
  return static_cast<int32_t>(ScriptedResult("scan-result"));
}

intptr_t VEXLO_CALL lCalibrateScanner(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6) {
  TOneCallAtATime guard;
  std::ostringstream line;
  line << "lCalibrateScanner " << a1 << ' ' << a2 << ' ' << a3 << ' ' << a4 << ' ' << a5 << ' ' << a6;
  LogCall(line.str());
  return ScriptedResult("calibrate-result");
}

// Bound by the adapter and never called.
int32_t VEXLO_CALL lGetBarcodeResult(char*, int32_t) { return 1; }
int32_t VEXLO_CALL lFreeIdcardLibrary(void) { return 0; }
int32_t VEXLO_CALL lGetButtonDownType(void) { return 0; }
int32_t VEXLO_CALL lGetVersionInfo(char*, int32_t) { return 1; }
#ifndef FAKE_ENGINE_WITHOUT_VIDPIDSN
int32_t VEXLO_CALL lGetVidPidSN(char*, int32_t) { return 1; }
#endif
int32_t VEXLO_CALL lScanImgFile(const char*) { return 1; }
int32_t VEXLO_CALL lScanImgFileEx(const char*, const char*) { return 1; }
int32_t VEXLO_CALL lCalibrateNeeded(void) { return 0; }

}  // extern "C"
