// What a context handle stands for.
#pragma once

#include "inkcount/gdi.h"
#include "platform/gdi/objects.h"

namespace inkcount::gdi {
class Player;
}

struct GdiContext {
  inkcount::gdi::Bitmap& surface() const { return *std::get_if<inkcount::gdi::Bitmap>(&bitmap->value); }

  // These count as selected for good, so that nobody deletes them or takes them elsewhere.
  GdiObject firstBitmap = {inkcount::gdi::Bitmap(), this};
  GdiObject firstBrush = {inkcount::gdi::Brush(), this};

  GdiObject* bitmap = &firstBitmap;
  GdiObject* brush = &firstBrush;
  inkcount::gdi::Player* player = nullptr;  // While a metafile is enumerated.
};
