#pragma once
// Loads the scanner engine from a full path and binds its twelve functions by name.
#include <string>

#include "Vexlo.h"

// One entry per engine function, in binding order; null where the engine lacks the name.
struct TEngineFunctions {
  VexloScanAndRecogFileFn* lScanAndRecogFile = nullptr;
  VexloGetBarcodeResultFn* lGetBarcodeResult = nullptr;
  VexloLoadIdcardLibraryFn* lLoadIdcardLibrary = nullptr;
  VexloFreeIdcardLibraryFn* lFreeIdcardLibrary = nullptr;
  VexloCalibrateScannerFn* lCalibrateScanner = nullptr;
  VexloGetButtonDownTypeFn* lGetButtonDownType = nullptr;
  VexloGetVersionInfoFn* lGetVersionInfo = nullptr;
  VexloGetVidPidSNFn* lGetVidPidSN = nullptr;
  VexloScanImgFileFn* lScanImgFile = nullptr;
  VexloScanImgFileExFn* lScanImgFileEx = nullptr;
  VexloCalibrateNeededFn* lCalibrateNeeded = nullptr;
  VexloReadRFIDFn* lReadRFID = nullptr;
};

// Looks up every function of the loaded engine by its exact name and stores what it finds.
// Returns 0 when all twelve were found, else -1 with missing naming the absent ones.
int32_t BindEngine(void* engine, TEngineFunctions& functions, std::string& missing);

// Loads the engine at path and binds it. On success returns the library; on failure returns null,
// with error naming the file or the missing functions, and has released what it loaded.
void* LoadEngine(const char* path, TEngineFunctions& functions, std::string& error);
