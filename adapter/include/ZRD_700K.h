/* ZRD_700K: reads resident identity cards, and scans and recognises documents, through the
 * scanner engine (Vexlo.dll beside ZRD_700K.dll on Windows, libVexlo.so beside libZRD_700K.so on
 * Linux).
 *
 * The library loads the engine from its own folder when it is loaded itself; on Windows, when it
 * cannot (engine missing, not loadable or lacking one of its functions), loading the library fails. Every export takes
 * one process-wide lock for its whole run, so calls from several threads are served one after
 * another. Every export but Calibration_562 returns ZRD_SUCCESS (0) or ZRD_FAILURE (1); none shows
 * or logs anything.
 * Text in the records is GB18030 (a superset of GBK) as the engine returned it, each field ended by
 * a NUL inside its width and cut, when too long, only at the end of a whole character; bytes after
 * the NUL are left as the caller had them.
 *
 * Calling order: ZRD_InitScanner, then ZRD700K_ReadCard, then (optionally) ZRD_GetIDCardImage;
 * or ZRD_InitScanner, then ZRD_Scan, then (optionally) ZRD_GetScandImagePath; ZRD_UninScanner when
 * done with the reader. ZRD_InitScanner may be called before every read.
 * After a failed ZRD_InitScanner, or after ZRD_UninScanner, the engine stays released and every
 * further call fails until ZRD_ReloadScanner loads it again. */
#ifndef ZRD_700K_H
#define ZRD_700K_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ZRD_CALL: the exports' calling convention. On 32-bit Windows it is __stdcall, with the exports
 * under their plain names (no decoration); 64-bit Windows and Linux have one convention.
 * On Windows the library's .def file names the exports. */
#if defined(_WIN32)
#define ZRD_CALL __stdcall
#define ZRD_API
#else
#define ZRD_CALL
#if defined(ZRD_700K_BUILDING)
#define ZRD_API __attribute__((visibility("default")))
#else
#define ZRD_API
#endif
#endif

#ifdef __cplusplus
#define ZRD_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define ZRD_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

#define ZRD_SUCCESS 0
#define ZRD_FAILURE 1

/* The smallest buffer ZRD_GetIDCardImage fills: the size of the card photo, a BMP image. */
#define ZRD_ID_CARD_IMAGE_SIZE 38862

/* Card-information record: 432 bytes, nine text fields, no padding. */
typedef struct IdCardInfo {
  char Name[50];      /* holder's name */
  char Sex[6];        /* "男" (male) or "女" (female) */
  char Nation[20];    /* ethnic group */
  char BirthDate[16]; /* date of birth */
  char Address[130];  /* address */
  char IdNumber[50];  /* identity number */
  char Authority[128];/* issuing authority */
  char ValidFrom[16]; /* first day of validity */
  char ValidTo[16];   /* last day of validity */
} IdCardInfo;

ZRD_STATIC_ASSERT(sizeof(IdCardInfo) == 432, "IdCardInfo is 432 bytes");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, Name) == 0, "IdCardInfo.Name at 0");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, Sex) == 50, "IdCardInfo.Sex at 50");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, Nation) == 56, "IdCardInfo.Nation at 56");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, BirthDate) == 76, "IdCardInfo.BirthDate at 76");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, Address) == 92, "IdCardInfo.Address at 92");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, IdNumber) == 222, "IdCardInfo.IdNumber at 222");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, Authority) == 272, "IdCardInfo.Authority at 272");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, ValidFrom) == 400, "IdCardInfo.ValidFrom at 400");
ZRD_STATIC_ASSERT(offsetof(IdCardInfo, ValidTo) == 416, "IdCardInfo.ValidTo at 416");

/* The smallest buffers ZRD_GetScandImagePath fills. */
#define ZRD_SCAN_PATH_BUFFER_SIZE 250

/* Document scan record: 1190 bytes, eleven text fields, no padding. Which item of the document
 * each field holds depends on the document kind scanned (ZRD_Scan). */
typedef struct ScanInfo {
  char Name[50];        /* holder's name */
  char Sex[10];         /* sex as the document's word */
  char Nation[20];      /* ethnic group; always empty for kind 1 */
  char BirthDate[50];   /* date of birth */
  char Address[200];    /* address */
  char ValidFrom[50];   /* first day of validity */
  char ValidTo[50];     /* last day of validity */
  char DocNumber[48];   /* kinds 0, 1, 2: the document's number; kinds 5, 6: the identity number */
  char ExtraText1[200]; /* further texts the engine recognised */
  char ExtraText2[256];
  char ExtraText3[256]; /* 256 bytes wide: the record ends at byte 1190 */
} ScanInfo;

ZRD_STATIC_ASSERT(sizeof(ScanInfo) == 1190, "ScanInfo is 1190 bytes");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, Name) == 0, "ScanInfo.Name at 0");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, Sex) == 50, "ScanInfo.Sex at 50");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, Nation) == 60, "ScanInfo.Nation at 60");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, BirthDate) == 80, "ScanInfo.BirthDate at 80");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, Address) == 130, "ScanInfo.Address at 130");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, ValidFrom) == 330, "ScanInfo.ValidFrom at 330");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, ValidTo) == 380, "ScanInfo.ValidTo at 380");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, DocNumber) == 430, "ScanInfo.DocNumber at 430");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, ExtraText1) == 478, "ScanInfo.ExtraText1 at 478");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, ExtraText2) == 678, "ScanInfo.ExtraText2 at 678");
ZRD_STATIC_ASSERT(offsetof(ScanInfo, ExtraText3) == 934, "ScanInfo.ExtraText3 at 934");

/* Starts the engine. 0: started; 1: the engine is not loaded or refused to start (the engine is
 * then released until ZRD_ReloadScanner). */
ZRD_API int32_t ZRD_CALL ZRD_InitScanner(void);

/* Reads the card on the reader into *info (at least 432 writable bytes). Deletes the photo file
 * "image.bmp" in the program's folder and in the current directory first, on every call.
 * 0: card read, *info filled, photo written to "image.bmp" in the current directory;
 * 1: no successful ZRD_InitScanner before, info null, out of memory or no card read (*info untouched).
 * A text longer than its field is cut to the field's width less one, never inside a two-byte
 * character. */
ZRD_API int32_t ZRD_CALL ZRD700K_ReadCard(IdCardInfo* info);

/* Copies the photo of the last read (the whole file "image.bmp" in the current directory) into
 * buffer. 0: copied; 1: buffer null, size below ZRD_ID_CARD_IMAGE_SIZE, last read failed, or the
 * file missing, unreadable or larger than size (nothing copied). */
ZRD_API int32_t ZRD_CALL ZRD_GetIDCardImage(uint8_t* buffer, int32_t size);

/* Releases the engine, if held; card reads fail from then on. Always returns 1. */
ZRD_API int32_t ZRD_CALL ZRD_UninScanner(void);

/* The same as ZRD_InitScanner. */
ZRD_API int32_t ZRD_CALL Init_562(void);

/* The same as ZRD700K_ReadCard. */
ZRD_API int32_t ZRD_CALL ReadIDCard_562(IdCardInfo* info);

/* The same as ZRD_UninScanner: always returns 1. */
ZRD_API int32_t ZRD_CALL FreeScanner_562(void);

/* Scans the document on the scanner and has the engine recognise it as the given kind:
 * 0, 1, 2, 5 or 6 (any other kind is refused without a scan). ignored1 and ignored2 are not used.
 * Deletes the two scan images of an earlier scan first, on every call.
 * 0: scanned and recognised, *info filled, the images written beside the adapter;
 * 1: kind refused, no successful ZRD_InitScanner before, info null, out of memory or the engine
 * failed (*info untouched). For kind 1 an empty sex gives "女" and the ethnic group is empty.
 * A text longer than its field is cut to the field's width less one, never inside a two-byte
 * character. */
ZRD_API int32_t ZRD_CALL ZRD_Scan(int32_t kind, int32_t ignored1, int32_t ignored2, ScanInfo* info);

/* Copies the full paths of the last scan's images, each with its NUL: the "ImgA.bmp" image into
 * imageAPath and the "image.bmp" image into imagePath, both beside the adapter library and written
 * with a doubled separator (a backslash on Windows, '/' on Linux) before the file name.
 * size: the size of each buffer.
 * 0: both copied; 1: size below ZRD_SCAN_PATH_BUFFER_SIZE, a buffer null, the last ZRD_Scan failed,
 * an image missing, or a path longer than size (nothing copied). */
ZRD_API int32_t ZRD_CALL ZRD_GetScandImagePath(char* imageAPath, char* imagePath, int32_t size);

/* The same as ZRD_Scan. */
ZRD_API int32_t ZRD_CALL ExecScan_562(int32_t kind, int32_t ignored1, int32_t ignored2, ScanInfo* info);

/* Passes the six arguments unchanged to the engine's lCalibrateScanner and returns its result
 * unchanged; needs no ZRD_InitScanner. With no engine loaded it calls nothing and returns 1. */
ZRD_API intptr_t ZRD_CALL Calibration_562(intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6);

/* Releases the engine, if held, then loads it again from the adapter's folder and binds its
 * functions, as loading the library does; a failure only leaves the engine unloaded. A reader
 * plugged in after a failed ZRD_InitScanner, or an engine file replaced meanwhile, serves again
 * after this and a ZRD_InitScanner.
 * 0: an engine is loaded; 1: the engine is missing, not loadable or lacks one of its functions. */
ZRD_API int32_t ZRD_CALL ZRD_ReloadScanner(void);

#ifdef __cplusplus
}
#endif

#endif
