/* inkcount_gdi: a graphics device interface that is just large enough to play enhanced metafiles into bitmaps.
 *
 * A host of inkcount needs two calls: SetEnhMetaFileBits makes the handle that VNT_Process takes as an EMF source, and
 * DeleteEnhMetaFile frees it. The rest is what inkcount itself draws with.
 *
 * A metafile may be played by several threads at once. A context, and what is selected into it, serves one thread at a
 * time. Calls that return a number return 0 when they fail, and those that return a handle NULL; a NULL argument fails.
 */
#ifndef INKCOUNT_GDI_H_
#define INKCOUNT_GDI_H_

#include <inkcount/emf.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INKCOUNT_GDI_API __attribute__((visibility("default")))

typedef struct GdiMetafile GdiMetafile;
typedef struct GdiContext GdiContext;
typedef struct GdiObject GdiObject; /* A bitmap, brush, pen, font or palette. */

/* Metafiles */

/* Copies the bytes. Fails when they do not begin with a metafile's header. */
INKCOUNT_GDI_API GdiMetafile* SetEnhMetaFileBits(uint32_t size, const uint8_t* bytes);
INKCOUNT_GDI_API int32_t DeleteEnhMetaFile(GdiMetafile* metafile);

/* Copies at most `size` bytes of the header record and returns how many; without `header`, returns the record's size.
 */
INKCOUNT_GDI_API uint32_t GetEnhMetaFileHeader(const GdiMetafile* metafile, uint32_t size, EmfHeader* header);

/* Returns 0 to stop the enumeration. */
typedef int32_t (*GdiRecordProc)(GdiContext* context, GdiObject** handles, const EmfRecord* record, int32_t handleCount,
                                 void* data);

/* Hands every record to `proc`, with the picture's frame stretched onto `rect` of the context's bitmap.
 * Fails when the chain of records is broken, when `proc` stops it, and when the picture cannot be completed: for want
 * of memory or of any font, or because it takes more than the fixed amount of work (a few seconds) that a playing may.
 */
INKCOUNT_GDI_API int32_t EnumEnhMetaFile(GdiContext* context, const GdiMetafile* metafile, GdiRecordProc proc,
                                         void* data, const EmfRect* rect);

/* For a GdiRecordProc to call. Fails for a record that is malformed, which is then without effect. */
INKCOUNT_GDI_API int32_t PlayEnhMetaFileRecord(GdiContext* context, GdiObject** handles, const EmfRecord* record,
                                               uint32_t handleCount);

/* Contexts */

/* The screen's context, which only serves as a model: there are no windows, so `window` must be NULL. */
INKCOUNT_GDI_API GdiContext* GetDC(void* window);
INKCOUNT_GDI_API int32_t ReleaseDC(void* window, GdiContext* context);

/* A context that draws on the bitmap selected into it; at first that is an empty one. */
INKCOUNT_GDI_API GdiContext* CreateCompatibleDC(GdiContext* model);
INKCOUNT_GDI_API int32_t DeleteDC(GdiContext* context);

/* The part of the context that can be drawn on, without its right and bottom borders. */
INKCOUNT_GDI_API int32_t GetClipBox(GdiContext* context, EmfRect* box);

/* Objects */

/* Black, of 32 bits a pixel and at most 2 GiB. */
INKCOUNT_GDI_API GdiObject* CreateCompatibleBitmap(GdiContext* model, int32_t width, int32_t height);

/* `color` is 0x00BBGGRR. */
INKCOUNT_GDI_API GdiObject* CreateSolidBrush(uint32_t color);

/* Selects a bitmap or a brush and returns the one that it replaces. An object is in one context at a time. */
INKCOUNT_GDI_API GdiObject* SelectObject(GdiContext* context, GdiObject* object);

/* Fails for an object that is still selected. */
INKCOUNT_GDI_API int32_t DeleteObject(GdiObject* object);

/* Pixels */

enum { GDI_PATCOPY = 0x00F00021, GDI_DIB_RGB_COLORS = 0 };

/* Combines the selected brush with a rectangle, by a ternary raster operation that takes no source. */
INKCOUNT_GDI_API int32_t PatBlt(GdiContext* context, int32_t x, int32_t y, int32_t width, int32_t height,
                                uint32_t operation);

/* Copies rows, counted in the order that `header` gives them, as blue, green, red and 0, and returns how many. `header`
 * must describe the bitmap's own size, uncompressed at 32 bits a pixel. Without `bits` the call only completes the
 * header, or fills in all of it if its bitsPerPixel is 0. */
INKCOUNT_GDI_API int32_t GetDIBits(GdiContext* context, GdiObject* bitmap, uint32_t firstRow, uint32_t rowCount,
                                   void* bits, EmfBitmapHeader* header, uint32_t usage);

#ifdef __cplusplus
}
#endif

#endif /* INKCOUNT_GDI_H_ */
