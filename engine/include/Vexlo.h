/* The scanner engine's C interface: the twelve functions the adapter library ZRD_700K binds by
 * name, and the layout of the result block they fill.
 *
 * Every function has C linkage and fixed-width arguments. Results of type int32_t are 0 for
 * success and non-zero for failure unless a function says otherwise. The engine is entered by one
 * call at a time (its caller serialises). Text in the result block is GB18030, each item a
 * NUL-terminated string at a fixed offset. */
#ifndef VEXLO_H
#define VEXLO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* VEXLO_CALL: the functions' calling convention. On 32-bit Windows they are __stdcall, exported
 * under their plain names (no decoration); 64-bit Windows and Linux have one convention. */
#if defined(_WIN32)
#define VEXLO_CALL __stdcall
#if defined(VEXLO_BUILDING_ENGINE)
#define VEXLO_API __declspec(dllexport)
#else
#define VEXLO_API
#endif
#else
#define VEXLO_CALL
#if defined(VEXLO_BUILDING_ENGINE)
#define VEXLO_API __attribute__((visibility("default")))
#else
#define VEXLO_API
#endif
#endif

/* Size of the result block handed to lReadRFID and lScanAndRecogFile; the caller allocates and
 * zero-fills it for each call. */
#define VEXLO_RESULT_SIZE 104652

/* Number of int32_t in the scan parameters handed to lScanAndRecogFile. */
#define VEXLO_SCAN_PARAM_COUNT 13

/* Offsets of the items in the result block. */
enum {
  VEXLO_AT_NAME = 0,             /* holder's name */
  VEXLO_AT_DOC_NAME = 144,       /* holder's name on a code-4 document */
  VEXLO_AT_SEX = 288,            /* sex as the card's word, "男" or "女" */
  VEXLO_AT_BIRTH_DATE = 296,     /* date of birth, yyyymmdd */
  VEXLO_AT_VALID_FROM = 308,     /* first day of validity */
  VEXLO_AT_VALID_TO = 320,       /* last day of validity */
  VEXLO_AT_ADDRESS = 344,        /* address */
  VEXLO_AT_AUTHORITY = 856,      /* issuing authority */
  VEXLO_AT_NATION = 1112,        /* ethnic group */
  VEXLO_AT_DOC_ADDRESS = 1160,   /* address on a code-4 document */
  VEXLO_AT_ID_NUMBER = 1176,     /* identity number */
  VEXLO_AT_DOC_NUMBER = 1224,    /* document number */
  VEXLO_AT_TEXT2 = 1320,         /* second free text of a document */
  VEXLO_AT_TEXT3 = 1448,         /* third free text of a document */
  VEXLO_AT_TEXT1 = 104268        /* first free text of a document */
};

/* The function types; the functions below are declared with them, and a caller that binds the
 * engine at run time stores pointers to them. */
typedef int32_t VEXLO_CALL VexloScanAndRecogFileFn(const char* imageAPath, const char* imagePath, int32_t docCode,
                                        void* result, int32_t* scanParams);
typedef int32_t VEXLO_CALL VexloGetBarcodeResultFn(char* buffer, int32_t size);
typedef int32_t VEXLO_CALL VexloLoadIdcardLibraryFn(void);
typedef int32_t VEXLO_CALL VexloFreeIdcardLibraryFn(void);
typedef intptr_t VEXLO_CALL VexloCalibrateScannerFn(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                         intptr_t a6);
typedef int32_t VEXLO_CALL VexloGetButtonDownTypeFn(void);
typedef int32_t VEXLO_CALL VexloGetVersionInfoFn(char* buffer, int32_t size);
typedef int32_t VEXLO_CALL VexloGetVidPidSNFn(char* buffer, int32_t size);
typedef int32_t VEXLO_CALL VexloScanImgFileFn(const char* imagePath);
typedef int32_t VEXLO_CALL VexloScanImgFileExFn(const char* imageAPath, const char* imagePath);
typedef int32_t VEXLO_CALL VexloCalibrateNeededFn(void);
typedef int32_t VEXLO_CALL VexloReadRFIDFn(void* result, const char* photoFile);

/* Scans the document on the scanner into the two images imageAPath and imagePath and recognises
 * it as the kind named by docCode, writing its items into result (VEXLO_RESULT_SIZE bytes).
 * scanParams: VEXLO_SCAN_PARAM_COUNT integers; not read back. 0: scanned and recognised. */
VEXLO_API VexloScanAndRecogFileFn lScanAndRecogFile;
/* Copies the barcode of the last scan, NUL-terminated, into buffer. 0: a barcode was copied. */
VEXLO_API VexloGetBarcodeResultFn lGetBarcodeResult;
/* Starts the engine for card reads and scans. 0: ready; other: not ready. */
VEXLO_API VexloLoadIdcardLibraryFn lLoadIdcardLibrary;
/* Stops what lLoadIdcardLibrary started. 0: stopped. */
VEXLO_API VexloFreeIdcardLibraryFn lFreeIdcardLibrary;
/* Calibrates the scanner; the meaning of the six arguments and of the result is the engine's. */
VEXLO_API VexloCalibrateScannerFn lCalibrateScanner;
/* Which button of the device was pressed since the last call: 0 none. */
VEXLO_API VexloGetButtonDownTypeFn lGetButtonDownType;
/* Copies the engine's version text, NUL-terminated, into buffer. 0: copied. */
VEXLO_API VexloGetVersionInfoFn lGetVersionInfo;
/* Copies the device's vendor id, product id and serial number as text into buffer. 0: copied. */
VEXLO_API VexloGetVidPidSNFn lGetVidPidSN;
/* Scans the document on the scanner into one image, without recognition. 0: scanned. */
VEXLO_API VexloScanImgFileFn lScanImgFile;
/* Scans the document on the scanner into two images, without recognition. 0: scanned. */
VEXLO_API VexloScanImgFileExFn lScanImgFileEx;
/* Whether the scanner needs calibrating: 0 no, 1 yes. */
VEXLO_API VexloCalibrateNeededFn lCalibrateNeeded;
/* Reads the identity card on the reader: writes its items into result (VEXLO_RESULT_SIZE bytes) and
 * its photo, a BMP image, into the file photoFile (relative to the current directory).
 * 0: card read; other: no card read. */
VEXLO_API VexloReadRFIDFn lReadRFID;

#ifdef __cplusplus
}
#endif

#endif
