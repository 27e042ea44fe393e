// The whole interface of the graphics engine, for the page interpreter and the brushes.
//
// Beneath it, and knowing nothing of the context: path/ (paths and polygons), scan/ (polygons into spans), clip/,
// fill/ (spans into primitives) and stroke/. state/ holds the context and its device, ops/ the operators on it.
#pragma once

#include "xpsrip/pdi/ops/band_ops.h"
#include "xpsrip/pdi/ops/clip_ops.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/ops/paint_ops.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/pdi/state/context.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/graphics_state.h"
#include "xpsrip/pdi/state/transparency.h"
