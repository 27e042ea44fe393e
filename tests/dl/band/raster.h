// Single pixels of planes at any depth, and pixel maps written out as tables, for the band renderers' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "xpsrip/dl/pixmap.h"

namespace inkcount {

using PixelRows = std::vector<std::vector<uint32_t>>;

// Reads and writes single pixels inside 32-bit words, so that a test can state a plane as a table
// of numbers. The word is found from x * bits / 32, the place in it from PixelShift, and AllOnes
// cuts the value to its depth. A pixel is taken from one word, so the depth must divide 32.
// AddZeroPlane lays out and allocates a plane, AddPlane fills it from a table, and ReadPlane turns
// a plane back into one.
inline uint32_t AllOnes(int bits) { return ~0u >> (32 - bits); }

// Below 8 bits the leftmost pixel sits in the high bits, from 8 bits up in the low ones: x = 1
// gives 30 at 1 bit and 8 at 8 bits.
inline int PixelShift(int bits, int x) { return bits < 8 ? 32 - bits - x * bits % 32 : x * bits % 32; }

inline uint32_t GetPixel(const DLPixmapPlane& plane, int bits, int x, int y) {
  return plane.wordRow(y)[x * bits / 32] >> PixelShift(bits, x) & AllOnes(bits);
}

inline void SetPixel(const DLPixmapPlane& plane, int bits, int x, int y, uint32_t value) {
  uint32_t& word = plane.wordRow(y)[x * bits / 32];
  word = (word & ~(AllOnes(bits) << PixelShift(bits, x))) | (value & AllOnes(bits)) << PixelShift(bits, x);
}

inline int PlaneBits(const DLPixmap& pixmap, const DLPixmapPlane& plane) {
  return plane.id == DLPlaneId::kMask ? 1 : BitsPerPixel(pixmap.colorFormat);
}

inline PixelRows ReadPlane(const DLPixmap& pixmap, int index = 0) {
  const DLPixmapPlane& plane = pixmap.plane[index];
  PixelRows rows(plane.height);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) rows[y].push_back(GetPixel(plane, PlaneBits(pixmap, plane), x, y));
  }
  return rows;
}

inline DLOwnedPixmap EmptyPixmap(ColorFormat format, int x, int y, int width, int height) {
  return DLOwnedPixmap(DLPixmap{.x = x, .y = y, .width = width, .height = height, .colorFormat = format});
}

// Appends a plane of zeros whose rows are whole words, and `spareWords` more.
inline DLPixmapPlane& AddZeroPlane(PMPool& pool, DLOwnedPixmap& pixmap, DLPlaneId id, int width, int height,
                                   int spareWords = 0) {
  DLPixmapPlane& plane = pixmap.AddPlane({.width = width, .height = height, .id = id});
  // Rounds up to whole words: 33 pixels of 1 bit take 2 words, so 8 bytes.
  plane.rowBytes = ((width * PlaneBits(pixmap, plane) + 31) / 32 + spareWords) * 4;
  EXPECT_EQ(pixmap.Allocate(pool, DLPlaneFill::kZero), DLStatus::kOk);
  return plane;
}

inline void AddPlane(PMPool& pool, DLOwnedPixmap& pixmap, DLPlaneId id, const PixelRows& rows) {
  // The first row sets the width, so the table must have a row and no later row may be shorter.
  const DLPixmapPlane& plane = AddZeroPlane(pool, pixmap, id, rows[0].size(), rows.size());
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) SetPixel(plane, PlaneBits(pixmap, plane), x, y, rows[y][x]);
  }
}

}  // namespace inkcount
