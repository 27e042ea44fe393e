/* inkcount: how much cyan, magenta, yellow and black ink a page takes.
 *
 * Create a handle, initialise it for a job, process the job's pages, release it. A handle serves one caller at a time;
 * different handles share nothing and may work on different threads.
 *
 * Options are one text of comma-separated KEY=VALUE pairs. Outside double quotes, blanks and letter case do not matter.
 * The first of two equal keys wins. An ID_ key also takes its value as a number, and when it is absent its twin with N_
 * in place of ID_ is read. Defaults are marked with *.
 *
 *   Read by VNT_CreateHandle
 *     ID_SRCTYPE      EMF* (0), XPS (1)
 *     N_WIDTH         size of a caller's bitmap in pixels
 *     N_HEIGHT
 *   Read by both (VNT_Initialize keeps the level when the key is absent)
 *     ID_REDUCELEVEL  OCTA* (1), TETRA (2), HALF (3): render at 1/8, 1/4, 1/2 of the size, a pixel standing for 64, 16,
 *                     4 dots; FULL (4); BGRO (5): with EMF, the source is a caller's bitmap
 *   Read by VNT_Initialize
 *     ID_OBJECTMODE   NONE (1), PTG* (2): tell photographs, text and graphics apart in EMF pages
 *     ID_COLORMODE    MONO (1), COLOR* (2)
 *     ID_SAVEMODE     OFF* (0), ON (1), MAX (2): print lighter
 *     ID_BLACKOPT     OFF* (0), ON (1): print the grays of images with black alone
 *
 * A value that is not in its list counts as the default, but a number is kept as it is: a number outside the lists of
 * ID_COLORMODE or ID_OBJECTMODE leaves the job with no way to count (ID_OBJECTMODE does not matter to COLOR with
 * ID_BLACKOPT ON), and then every page gives -1.
 */
#ifndef INKCOUNT_INKCOUNT_H_
#define INKCOUNT_INKCOUNT_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INKCOUNT_API __attribute__((visibility("default")))

typedef struct InkCountHandle InkCountHandle;

/* Printed dots, at the page's full resolution whatever the reduce level. */
typedef struct InkCountDots {
  uint64_t cyan;
  uint64_t magenta;
  uint64_t yellow;
  uint64_t black;
  uint64_t total;
} InkCountDots;

/* 88 bytes. */
typedef struct InkCountResult {
  uint32_t pagesBefore; /* Pages that the handle had counted before this one. */
  uint32_t pagesAfter;  /* The same, with this one. */
  InkCountDots page;
  InkCountDots accumulated; /* Since the handle was created; VNT_Initialize does not clear it. */
} InkCountResult;

/* A page of an XPS file. The first page of a job opens the file; later paths are ignored until VNT_Initialize. */
typedef struct InkCountXpsPage {
  int32_t index;       /* From 0, through all documents of the file; pages may be asked for in any order. */
  const wchar_t* path; /* At most 1023 characters; opened under its UTF-8 name. */
} InkCountXpsPage;

/* The fourth byte of a pixel of a caller's bitmap. A pixel with any other value is not counted. */
enum { INKCOUNT_TAG_IMAGE = 0, INKCOUNT_TAG_TEXT = 1, INKCOUNT_TAG_GRAPHICS = 2, INKCOUNT_TAG_NONE = 0xFF };

/* The coverage of a page on which no pixel is white. */
enum { INKCOUNT_FULL_COVERAGE = 65536 };

/* Returns NULL when memory runs out. `options` may be NULL; `reserved` is ignored. */
INKCOUNT_API InkCountHandle* VNT_CreateHandle(const char* options, void* reserved);

/* Starts a job; until the first call, every page gives -1. NULL options keep the earlier ones.
 * Returns 1, or 0 for a NULL handle. */
INKCOUNT_API int32_t VNT_Initialize(InkCountHandle* handle, const char* options, void* reserved);

/* Counts one page. `source` is
 *   for XPS            an InkCountXpsPage;
 *   for EMF            a metafile handle from SetEnhMetaFileBits of <inkcount/gdi.h>;
 *   for EMF with BGRO  N_HEIGHT rows of N_WIDTH pixels of four bytes (blue, green, red, tag), without padding.
 * Returns the share of pixels that are not white, in units of 1/65536 (rounding can take a full page slightly above
 * 65536), and fills `result`. Returns -1 for a page that cannot be rendered or in a job that has no way to count, and
 * 0 for a NULL argument, an unknown source type or a bitmap without a size; nothing is recorded then and `result` is
 * not written.
 * Rendering an XPS page prints a table of statistics to standard output. */
INKCOUNT_API int32_t VNT_Process(InkCountHandle* handle, const void* source, InkCountResult* result);

/* Returns 1, or 0 for a NULL handle. */
INKCOUNT_API int32_t VNT_ReleaseHandle(InkCountHandle* handle);

#ifdef __cplusplus
}
#endif

#endif /* INKCOUNT_INKCOUNT_H_ */
