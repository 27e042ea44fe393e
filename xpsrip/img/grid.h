// The two ways of cutting an image into cells. Both fill `cells`, ordered by first source row, and `rowsPerBatch`.
#pragma once

#include "xpsrip/img/image.h"

namespace inkcount {

// For sampling: a regular grid over the device rectangle, in columns of whole words. It also sets `sampling`.
IMGStatus IMGBuildCells(PDIImage& image);

// For the direct path: cells that begin and end where the edge of a source pixel meets the edge of a device pixel.
IMGStatus IMGBuildDirectCells(PDIImage& image);

}  // namespace inkcount
