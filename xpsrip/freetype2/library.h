// FreeType's public headers, which are named through macros and must come in this order, and its errors as ours.
#pragma once

// clang-format off
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_DRIVER_H
#include FT_FONT_FORMATS_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_SIZES_H
#include FT_SYSTEM_H
#include FT_TRIGONOMETRY_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
// clang-format on

#include "xpsrip/pdi/font/socket.h"

namespace inkcount {

// FreeType measures outlines and sizes in 26.6 fixed point.
inline constexpr FT_Pos kFT2XPSPixel = 64;

inline FRSStatus FT2XPSStatus(FT_Error error) {
  if (error == FT_Err_Ok) return FRSStatus::kOk;
  return error == FT_Err_Out_Of_Memory ? FRSStatus::kOutOfMemory : FRSStatus::kFailed;
}

}  // namespace inkcount
