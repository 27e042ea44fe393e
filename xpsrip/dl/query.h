// The questions of DLQuery. Each has a record of its own type, which the caller presets and the target fills:
//
//   DLCellFormatQuery query{pageFormat};
//   if (target.DLQuery(query) == DLStatus::kOk) Use(query.value);
#pragma once

#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/base/color_format.h"
#include "xpsrip/dl/clip.h"
#include "xpsrip/dl/color_space.h"
#include "xpsrip/dl/object_kind.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

enum class DLQueryKind : uint32_t {
  kClipsCells = 0,
  kTurnedImages = 1,
  kOneBitImages = 2,
  kDeepImages = 3,
  kRowAlignment = 6,
  kColorSpaces = 7,
  kColorState = 8,
  kImageFormat = 9,
  kCellFormat = 10,
  kColorTransform = 12,
  kBandBytes = 13,
  kShapeBox = 14,
  kShapeClip = 15,
  kMinSampleSize = 16,
  kNeutral = 17,
  kBlackOnly = 18,
  kObjectKind = 19,
  kMarks = 20,
};

template <DLQueryKind Kind, class Value>
struct DLValueQuery {
  static constexpr DLQueryKind kKind = Kind;
  Value value{};
};

// What the image layer asks before it hands samples over unconverted. Only the first two are ever answered.
using DLTurnedImagesQuery = DLValueQuery<DLQueryKind::kTurnedImages, bool>;
using DLDeepImagesQuery = DLValueQuery<DLQueryKind::kDeepImages, bool>;
using DLOneBitImagesQuery = DLValueQuery<DLQueryKind::kOneBitImages, bool>;
using DLClipsCellsQuery = DLValueQuery<DLQueryKind::kClipsCells, bool>;
using DLRowAlignmentQuery = DLValueQuery<DLQueryKind::kRowAlignment, int32_t>;
using DLMinSampleSizeQuery = DLValueQuery<DLQueryKind::kMinSampleSize, float>;

// The caller proposes a format for its pixels, and the target replaces one that it cannot take.
using DLImageFormatQuery = DLValueQuery<DLQueryKind::kImageFormat, ColorFormat>;
// The format in which to record a pattern cell; kUnchanged when the record held it already.
using DLCellFormatQuery = DLValueQuery<DLQueryKind::kCellFormat, ColorFormat>;
using DLColorTransformQuery = DLValueQuery<DLQueryKind::kColorTransform, Ref<RMData>>;
using DLBandBytesQuery = DLValueQuery<DLQueryKind::kBandBytes, uint64_t>;
using DLNeutralQuery = DLValueQuery<DLQueryKind::kNeutral, bool>;
using DLBlackOnlyQuery = DLValueQuery<DLQueryKind::kBlackOnly, bool>;
using DLObjectKindQuery = DLValueQuery<DLQueryKind::kObjectKind, DLObjectKind>;
// Asked of a shape collector: the box of its marks, and a clip of exactly their pixels (null without marks).
using DLShapeBoxQuery = DLValueQuery<DLQueryKind::kShapeBox, PixelBox>;
using DLShapeClipQuery = DLValueQuery<DLQueryKind::kShapeClip, Ref<DLClip>>;
// Asked of a page, at no cost: the caller presets an area, which comes back shrunk to the box around the marks in it.
// Outside that box nothing was drawn since the erase, and every tag is 0. An empty box means a blank area.
using DLMarksQuery = DLValueQuery<DLQueryKind::kMarks, PixelBox>;

// In which colour space the target wants its colours.
struct DLColorSpacesQuery {
  static constexpr DLQueryKind kKind = DLQueryKind::kColorSpaces;
  Ref<DLColorSpace> source;  // The caller's spaces; a page fills in its own for a missing blend or output space.
  Ref<DLColorSpace> blend;
  Ref<DLColorSpace> output;
  Ref<DLColorSpace> wanted;  // The answer; null leaves the choice to the caller.
};

// Whether the colour layer should deliver device colours, where it is able to.
struct DLColorStateQuery {
  static constexpr DLQueryKind kKind = DLQueryKind::kColorState;
  bool capable = false;
  bool enabled = false;
};

// A reference to any of the records above.
class DLQueryRef {
 public:
  template <class Query, DLQueryKind Kind = Query::kKind>
  DLQueryRef(Query& record) : kind_(Kind), record_(&record) {}  // NOLINT(google-explicit-constructor)

  // The record when it is of that type, else null.
  template <class Query>
  Query* As() const {
    return kind_ == Query::kKind ? static_cast<Query*>(record_) : nullptr;
  }

 private:
  DLQueryKind kind_;
  void* record_;
};

// The four colour and format questions, answered for a target that paints device pixels of `format`, and for one that
// composites in a blend space. Any other question gives kNotImplemented.
DLStatus DLQueryFormat(ColorFormat format, DLQueryRef query);
DLStatus DLQueryFormatSink(DLQueryRef query);

// All that pages and renderers have in common: they take turned and deep images, answer the format questions in one
// of the two ways, and give kBadArgument to the rest.
enum class DLColorHandling { kDevice, kBlend };
DLStatus DLQueryRenderer(ColorFormat format, DLColorHandling handling, DLQueryRef query);

}  // namespace inkcount
