// The two JPEG markers that we read ourselves: the resolution in an Exif block and the ICC profile in APP2 markers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "xpsrip/base/bytes.h"

namespace inkcount {

// The unit of a JPEG's densities, with the numbers of the JFIF header.
enum class JPEGDensityUnit : uint8_t { kUnknown = 0, kPerInch = 1, kPerCentimetre = 2 };

struct JPEGDensity {
  JPEGDensityUnit unit = JPEGDensityUnit::kUnknown;
  uint16_t x = 0;
  uint16_t y = 0;
};

enum class ExifResult { kRead, kNotExif, kCorrupt };

// Overwrites those fields of `density` that the first directory of an APP1 payload names.
ExifResult ReadExifDensity(Bytes payload, JPEGDensity& density);

// Puts the numbered pieces of a profile in order.
class JPEGProfilePieces {
 public:
  // Takes any APP2 payload and ignores those that are no profile pieces. The bytes are not copied.
  void Add(Bytes payload);

  // Empty unless every piece has come exactly once.
  std::span<const Bytes> InOrder() const;

 private:
  std::array<Bytes, 255> pieces_{};
  size_t expected_ = 0;
  size_t added_ = 0;
  bool consistent_ = true;
};

}  // namespace inkcount
