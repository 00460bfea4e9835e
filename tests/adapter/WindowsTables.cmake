# The Windows libraries' tables, read with the toolchain's objdump: the adapter exports exactly its
# twelve names and the engine its twelve, undecorated also in the 32-bit build; both import nothing
# but Windows' own system DLLs (the C and C++ runtimes are linked in); the adapter carries its
# version strings.
if(NOT WIN32)
  return()
endif()

set(zrd_adapter_exports ZRD_InitScanner ZRD700K_ReadCard ZRD_GetIDCardImage ZRD_UninScanner Init_562
  ReadIDCard_562 FreeScanner_562 ZRD_Scan ZRD_GetScandImagePath ExecScan_562 Calibration_562
  ZRD_ReloadScanner)
set(zrd_engine_exports lScanAndRecogFile lGetBarcodeResult lLoadIdcardLibrary lFreeIdcardLibrary
  lCalibrateScanner lGetButtonDownType lGetVersionInfo lGetVidPidSN lScanImgFile lScanImgFileEx
  lCalibrateNeeded lReadRFID)
set(zrd_adapter_version_strings "ZRD_700K DLL" "ZRD_700K.DLL" "ZRD_700K Dynamic Link Library" 
  "${PROJECT_VERSION_MAJOR}, ${PROJECT_VERSION_MINOR}, ${PROJECT_VERSION_PATCH}, ${PROJECT_VERSION_TWEAK}")

# Lists go through the command line with '|' between their items.
function(zrd_add_table_check name library exports strings)
  string(REPLACE ";" "|" exports "${exports}")
  string(REPLACE ";" "|" strings "${strings}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=${library}
      "-DEXPECTED=${exports}" "-DSTRINGS=${strings}" -P ${CMAKE_CURRENT_LIST_DIR}/CheckPeTables.cmake)
endfunction()

zrd_add_table_check(zrd_adapter_tables $<TARGET_FILE:ZRD_700K> "${zrd_adapter_exports}"
  "${zrd_adapter_version_strings}")
zrd_add_table_check(zrd_engine_tables $<TARGET_FILE:Vexlo> "${zrd_engine_exports}" "")
