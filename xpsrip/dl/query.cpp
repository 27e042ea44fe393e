/*
 * Answers queries by writing into the caller's own record and reporting through the status.
 * DLQueryRenderer settles the turned and deep image questions itself and hands the others to
 * DLQueryFormat for device colours or to DLQueryFormatSink for blending. No state is kept between
 * calls.
 */
#include "xpsrip/dl/query.h"

namespace inkcount {
namespace {

// Pixels in the target's own model are taken as they are; gray ones stay gray, at the target's depth.
ColorFormat NegotiateImageFormat(ColorFormat target, ColorFormat proposal) {
  if (DLSameColorModel(proposal, target)) return proposal;
  if (ComponentCount(proposal) != 1) return target;
  ColorFormatFields fields = FieldsOf(target);
  // The depth stays the target's: a 16-bit gray proposal to an 8-bit target of three components
  // becomes 8-bit gray.
  fields.components = 1;
  fields.interleaved = false;
  return MakeColorFormat(fields);
}

}  // namespace

DLStatus DLQueryFormat(ColorFormat format, DLQueryRef query) {
  if (format == ColorFormat::kNone) return DLStatus::kBadArgument;
  if (auto* spaces = query.As<DLColorSpacesQuery>()) {
    spaces->wanted.reset();
  } else if (auto* state = query.As<DLColorStateQuery>()) {
    // This can switch the flag on but not off: a record preset to enabled stays so even when not
    // capable.
    state->enabled |= state->capable;
  } else if (auto* image = query.As<DLImageFormatQuery>()) {
    image->value = NegotiateImageFormat(format, image->value);
  } else if (auto* cell = query.As<DLCellFormatQuery>()) {
    // Either form counts as unchanged, and the record then keeps the one it had.
    if (cell->value == format || cell->value == DLContoneFormat(format)) return DLStatus::kUnchanged;
    cell->value = DLContoneFormat(format);
  } else {
    return DLStatus::kNotImplemented;
  }
  return DLStatus::kOk;
}

DLStatus DLQueryFormatSink(DLQueryRef query) {
  if (auto* spaces = query.As<DLColorSpacesQuery>()) {
    if (!spaces->source) return DLStatus::kBadArgument;
    spaces->wanted = spaces->source;
  } else if (auto* state = query.As<DLColorStateQuery>()) {
    // Clears the flag of a capable caller; any other keeps what it preset.
    state->enabled &= !state->capable;
  } else if (auto* image = query.As<DLImageFormatQuery>()) {
    ColorFormatFields fields = FieldsOf(image->value);
    fields.bitsPerComponent = 8;
    image->value = MakeColorFormat(fields);
  } else if (auto* cell = query.As<DLCellFormatQuery>()) {
    cell->value = ColorFormat::kNone;
  } else {
    return DLStatus::kNotImplemented;
  }
  return DLStatus::kOk;
}

DLStatus DLQueryRenderer(ColorFormat format, DLColorHandling handling, DLQueryRef query) {
  if (auto* turned = query.As<DLTurnedImagesQuery>()) {
    turned->value = true;
    return DLStatus::kOk;
  }
  if (auto* deep = query.As<DLDeepImagesQuery>()) {
    deep->value = true;
    return DLStatus::kOk;
  }
  const DLStatus status = handling == DLColorHandling::kBlend ? DLQueryFormatSink(query) : DLQueryFormat(format, query);
  // kUnchanged passes through, so a status other than kOk need not be a failure.
  return status == DLStatus::kNotImplemented ? DLStatus::kBadArgument : status;
}

}  // namespace inkcount
