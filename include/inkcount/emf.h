/* The parts of the enhanced metafile format (EMF) that a caller of <inkcount/gdi.h> meets. All of it is little-endian.
 */
#ifndef INKCOUNT_EMF_H_
#define INKCOUNT_EMF_H_

#include <stdint.h>

typedef struct EmfRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} EmfRect;

typedef struct EmfSize {
  int32_t width;
  int32_t height;
} EmfSize;

/* How every record begins; its parameters follow. */
typedef struct EmfRecord {
  uint32_t type;
  uint32_t size; /* In bytes, of the whole record; a multiple of 4. */
} EmfRecord;

/* The first record, 108 bytes. Older files end it after `millimeters` or `openGl`. */
typedef struct EmfHeader {
  EmfRecord record;
  EmfRect bounds; /* Of what is drawn, in pixels of the reference device, borders included. */
  EmfRect frame;  /* Of the picture, in hundredths of a millimetre. */
  uint32_t signature;
  uint32_t version;
  uint32_t fileSize;
  uint32_t recordCount;
  uint16_t handleCount;
  uint16_t reserved;
  uint32_t descriptionLength;
  uint32_t descriptionOffset;
  uint32_t paletteSize;
  EmfSize device; /* The reference device, for which the picture was recorded, in pixels. */
  EmfSize millimeters;
  uint32_t pixelFormatSize;
  uint32_t pixelFormatOffset;
  uint32_t openGl;
  EmfSize micrometers;
} EmfHeader;

enum { EMF_SIGNATURE = 0x464D4520 };

/* How a device-independent bitmap begins, 40 bytes. */
typedef struct EmfBitmapHeader {
  uint32_t size;
  int32_t width;
  int32_t height; /* Positive when the bottom row comes first. */
  uint16_t planes;
  uint16_t bitsPerPixel;
  uint32_t compression; /* 0 for none. */
  uint32_t imageSize;
  EmfSize pixelsPerMeter;
  uint32_t colorsUsed;
  uint32_t colorsImportant;
} EmfBitmapHeader;

/* Record types. Those without a name here draw nothing on a bitmap. */
enum {
  EMR_HEADER = 1,
  EMR_POLYBEZIER = 2,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14,
  EMR_SETPIXELV = 15,
  EMR_SETMAPPERFLAGS = 16,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20,
  EMR_SETSTRETCHBLTMODE = 21,
  EMR_SETTEXTALIGN = 22,
  EMR_SETCOLORADJUSTMENT = 23,
  EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25,
  EMR_OFFSETCLIPRGN = 26,
  EMR_MOVETOEX = 27,
  EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SCALEVIEWPORTEXTEX = 31,
  EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ANGLEARC = 41,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_ROUNDRECT = 44,
  EMR_ARC = 45,
  EMR_CHORD = 46,
  EMR_PIE = 47,
  EMR_SELECTPALETTE = 48,
  EMR_CREATEPALETTE = 49,
  EMR_SETPALETTEENTRIES = 50,
  EMR_RESIZEPALETTE = 51,
  EMR_REALIZEPALETTE = 52,
  EMR_EXTFLOODFILL = 53,
  EMR_LINETO = 54,
  EMR_ARCTO = 55,
  EMR_POLYDRAW = 56,
  EMR_SETARCDIRECTION = 57,
  EMR_SETMITERLIMIT = 58,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_FLATTENPATH = 65,
  EMR_WIDENPATH = 66,
  EMR_SELECTCLIPPATH = 67,
  EMR_ABORTPATH = 68,
  EMR_GDICOMMENT = 70,
  EMR_FILLRGN = 71,
  EMR_FRAMERGN = 72,
  EMR_INVERTRGN = 73,
  EMR_PAINTRGN = 74,
  EMR_EXTSELECTCLIPRGN = 75,
  EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77,
  EMR_MASKBLT = 78,
  EMR_PLGBLT = 79,
  EMR_SETDIBITSTODEVICE = 80,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83,
  EMR_EXTTEXTOUTW = 84,
  EMR_POLYBEZIER16 = 85,
  EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88,
  EMR_POLYLINETO16 = 89,
  EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91,
  EMR_POLYDRAW16 = 92,
  EMR_CREATEMONOBRUSH = 93,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95,
  EMR_POLYTEXTOUTA = 96,
  EMR_POLYTEXTOUTW = 97,
  EMR_SMALLTEXTOUT = 108,
  EMR_ALPHABLEND = 114,
  EMR_TRANSPARENTBLT = 116,
  EMR_GRADIENTFILL = 118,
  EMR_SETTEXTJUSTIFICATION = 120
};

#endif /* INKCOUNT_EMF_H_ */
