#pragma once
// The adapter's one set of state per process, the lock every export holds for its whole run, and
// the library's start-up and shut-down.
//
// The state is constant-initialised (no constructor runs for it), so it is ready before the
// library's start-up whatever order the loader runs initialisers in.
#include <cstdint>
#include <mutex>
#include <string>

#include "AdapterPlatform.h"
#include "EngineLoader.h"

struct TAdapterState {
  void* EngineModule = nullptr;
  TEngineFunctions Engine;
  bool EngineLoaded = false;  // loaded and all twelve functions bound
  bool ScannerReady = false;  // started by ZRD_InitScanner
  bool CardRead = false;      // the last ZRD700K_ReadCard succeeded
  bool ScanDone = false;      // the last ZRD_Scan succeeded

  // Folders end with the separator ('\\' on Windows, '/' on Linux); each composed path appends a
  // name beginning with one, so the separator before the file name is doubled. Each array holds
  // its limit in bytes plus the NUL.
  char AdapterFolder[260] = {};
  char HostFolder[260] = {};
  char EnginePath[520] = {};      // AdapterFolder + separator + EngineFileName
  // The scan images lie in AdapterFolder, or in an installed build in the police program's data
  // folder (ScanFolder in AdapterState.cpp).
  char ScanImagePath[252] = {};   // AdapterFolder + separator + "image.bmp"
  char ScanImageAPath[252] = {};  // AdapterFolder + separator + "ImgA.bmp"
  char HostPhotoPath[250] = {};   // HostFolder + separator + "image.bmp"
};

TAdapterState& Adapter();
TAdapterMutex& AdapterLock();

// Composes the paths, loads the engine from the adapter's folder and binds it. Returns an empty text
// on success, else why the adapter cannot start (naming the missing file or functions).
std::string StartAdapter();

// The same as StartAdapter, for a caller that holds the adapter's lock: releases the engine if
// one is held, then loads and binds it again from the adapter's folder.
std::string StartAdapterLocked();

// Releases the engine if it is loaded and bound.
void StopAdapter();

// Releases the engine library, if held, and marks it gone for the rest of the process.
void ReleaseEngine();

// The engine's result block (VEXLO_RESULT_SIZE bytes), filled with zeros for the next engine
// call. One block serves every call for the adapter's whole life: the caller holds the adapter's
// lock, which serialises every use of it, and a block allocated per call cost page faults and
// trims of the heap on every read.
uint8_t* ZeroedResultBlock();
