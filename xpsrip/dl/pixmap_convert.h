// From pixels in a blend or source space to the planes of a band: converted, and below 8 bits screened, row by row.
//
// Source and output have the same number of samples. The source holds the components of its space, interleaved in its
// first plane or one to a plane. The output's planes, mask planes aside, are written.
#pragma once

#include <array>

#include "xpsrip/dl/color_space.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/object_kind.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/screen.h"

namespace inkcount {

// Goes by way of `intermediate` when that is given. A device of fewer than 8 bits a component brings its own screens
// in place of `screens`; without any, planes of fewer than 8 bits stay as they are.
DLStatus DLPixmapConvert(DLContext& context, const DLConversion& conversion, const DLColorSpace* intermediate,
                         const DLPixmap& source, const DLPixmap& output, const DLScreenSet& screens = {});

// A device record for each object class; any but one may be missing.
using DLClassTransforms = std::array<Ref<RMData>, kDLObjectKindCount>;

// Converts and screens every pixel through the device record of its tag. `tags` has the size of the source.
DLStatus DLPixmapConvertTagged(DLContext& context, const DLColorSpace& sourceSpace, const DLColorSpace& outputSpace,
                               const DLClassTransforms& devices, const DLPixmap& source, const DLPixmap& output,
                               const DLPixmap& tags);

}  // namespace inkcount
