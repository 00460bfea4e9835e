/* ZRD_700K: reads resident identity cards through the scanner engine libVexlo.so.
 *
 * The library loads the engine from its own folder when it is loaded itself. Every export takes
 * one process-wide lock for its whole run, so calls from several threads are served one after
 * another. Every export returns ZRD_SUCCESS (0) or ZRD_FAILURE (1) and shows or logs nothing.
 * Text in the records is GBK (CP936) as the engine returned it, each field ended by a NUL inside
 * its width; bytes after the NUL are left as the caller had them.
 *
 * Calling order: ZRD_InitScanner, then ZRD700K_ReadCard, then (optionally) ZRD_GetIDCardImage;
 * ZRD_UninScanner when done with the reader. ZRD_InitScanner may be called before every read.
 * After a failed ZRD_InitScanner, or after ZRD_UninScanner, the engine stays released for the rest
 * of the process and every further call fails. */
#ifndef ZRD_700K_H
#define ZRD_700K_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZRD_700K_BUILDING)
#define ZRD_API __attribute__((visibility("default")))
#else
#define ZRD_API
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

/* Starts the engine. 0: started; 1: the engine is not loaded or refused to start (the engine is
 * then released for good). */
ZRD_API int32_t ZRD_InitScanner(void);

/* Reads the card on the reader into *info (at least 432 writable bytes). Deletes the photo file
 * "image.bmp" in the program's folder and in the current directory first, on every call.
 * 0: card read, *info filled, photo written to "image.bmp" in the current directory;
 * 1: no successful ZRD_InitScanner before, info null, out of memory or no card read (*info untouched).
 * A text longer than its field is cut to the field's width less one, never inside a two-byte
 * character. */
ZRD_API int32_t ZRD700K_ReadCard(IdCardInfo* info);

/* Copies the photo of the last read (the whole file "image.bmp" in the current directory) into
 * buffer. 0: copied; 1: buffer null, size below ZRD_ID_CARD_IMAGE_SIZE, last read failed, or the
 * file missing, unreadable or larger than size (nothing copied). */
ZRD_API int32_t ZRD_GetIDCardImage(uint8_t* buffer, int32_t size);

/* Releases the engine, if held; card reads fail from then on. Always returns 1. */
ZRD_API int32_t ZRD_UninScanner(void);

/* The same as ZRD_InitScanner. */
ZRD_API int32_t Init_562(void);

/* The same as ZRD700K_ReadCard. */
ZRD_API int32_t ReadIDCard_562(IdCardInfo* info);

/* The same as ZRD_UninScanner: always returns 1. */
ZRD_API int32_t FreeScanner_562(void);

#ifdef __cplusplus
}
#endif

#endif
