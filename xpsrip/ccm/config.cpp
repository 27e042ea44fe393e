/*
 * Answers requests for profiles, screens and tables from constant data. ColorConfigQuery picks the
 * source by kind and id: the default rows for the device and sRGB families, the rendering records
 * for the output space and the colorant kinds. A record is found through the request's selection
 * key, the first match winning, and its key is handed back in the request. RecordTable lays the
 * records out at compile time.
 */
#include "xpsrip/ccm/config.h"

#include <algorithm>
#include <initializer_list>

#include "xpsrip/ccm/built_in_data.h"
#include "xpsrip/ccm/color_context.h"

namespace inkcount {
namespace {

using Id = RMColorSpaceId;
using Model = RMColorModel;

// A null profile means that the space is answered with a closed formula instead.
constexpr ColorDefaultProfile kDefaults[] = {
    {RMKind::kSource, Id::kDeviceGray, &kGrayProfile},
    {RMKind::kSource, Id::kDeviceRGB, &kSRGBProfile},
    {RMKind::kSource, Id::kDeviceCMYK, &kSWOPInputProfile},
    {RMKind::kSource, Id::kSRGB, &kSRGBProfile},
    {RMKind::kSource, Id::kScRGB, nullptr},
    {RMKind::kComparison, Id::kSRGB, &kSRGBProfile},
    {RMKind::kComparison, Id::kScRGB, nullptr},
    {RMKind::kBlend, Id::kSRGB, &kSRGBProfile},
    {RMKind::kBlend, Id::kScRGB, nullptr},
};

// Lays out the records in their order of search.
class RecordTable {
 public:
  // The three low depths give 3 x 5 x 3 = 45 records and each AddUnscreened call gives 4 + 2 = 6,
  // which makes the 57 that the array holds. The size must follow any change here: a record too
  // many stops compilation, and one too few leaves an empty record at the end.
  constexpr RecordTable() {
    using enum RMObjectClass;
    for (uint32_t bits : {1, 2, 4}) {
      for (Model model : {Model::kGray, Model::kBlack, Model::kRGB, Model::kCMY, Model::kCMYK}) {
        Add({bits}, model, {kText}, &kTextScreens);
        Add({bits}, model, {kGraphics, kGraphics4, kGraphics5}, &kGraphicsScreens);
        Add({bits}, model, {kImage, kBlendedImage}, &kImageScreens);
      }
    }
    AddUnscreened({8});
    AddUnscreened({16, 24, 32, 48, 64});
  }

  std::array<ColorRenderingRecord, 57> records;

 private:
  using Depths = std::initializer_list<uint32_t>;
  using Classes = std::initializer_list<RMObjectClass>;

  constexpr void AddUnscreened(Depths depths) {
    using enum RMObjectClass;
    // In a key, the page stands for every class.
    for (Model model : {Model::kGray, Model::kBlack, Model::kRGB, Model::kCMY}) Add(depths, model, {kPage});
    Add(depths, Model::kCMYK, {kText, kGraphics, kGraphics4, kGraphics5});
    Add(depths, Model::kCMYK, {kImage, kBlendedImage});
  }

  constexpr void Add(Depths depths, Model model, Classes classes, const RMScreenSet* screens = nullptr) {
    using enum ColorSelectionKey::Field;
    ColorSelectionKey key;
    for (auto field : {kObjectType, kObjectGroup, kMediaClass, kResolutionX, kResolutionY}) key.AddAll(field);
    for (uint32_t bits : depths) key.Add(kBitsPerColorant, bits);
    for (RMObjectClass objectClass : classes) key.Add(kObjectClass, ToNumber(objectClass));
    key.Add(kEngineType, kRMEngineICC).Add(kOutputModel, ToNumber(model));
    // The first class alone picks the profile, so a list must not mix images with other classes.
    // In CMYK, {kImage, kBlendedImage} gives both the process black profile.
    records[count_++] = {key, screens, OutputProfile(model, *classes.begin())};
  }

  static constexpr const Bytes* OutputProfile(Model model, RMObjectClass objectClass) {
    switch (model) {
      case Model::kGray: return &kGrayProfile;
      case Model::kBlack: return &kBlackReferenceProfile;
      case Model::kRGB: return &kSRGBProfile;
      case Model::kCMY: return &kSCMYProfile;
      default: return objectClass == RMObjectClass::kImage ? &kSWOPProcessBlackProfile : &kSWOPPureBlackProfile;
    }
  }

  size_t count_ = 0;
};

constexpr RecordTable kRecordTable;

template <typename Level>
constexpr ColorRenderingConfig::LevelMap MakeLevelMap(Level level) {
  ColorRenderingConfig::LevelMap map{};
  // Entry 0 keeps its initial zero, so `level` is asked only about 1 to 255.
  for (int value = 1; value < 256; ++value) map[value] = static_cast<uint8_t>(level(value));
  return map;
}

// Everything from 39 to 44 passes, but an id without a row for the kind, such as kLinearGray, is
// then refused and never looked up in the records.
bool HasDefaultRows(Id id) { return id == Id::kLab || (id >= Id::kDeviceGray && id <= Id::kDeviceCMYK); }

RMStatus AnswerFromDefaults(const ColorRenderingConfig& config, RMRequest& request) {
  const ColorDefaultProfile* row = ColorConfigDefaultProfile(config, request.kind, request.spaceId);
  if (!row) return RMStatus::kModuleRefused;
  if (row->profile) {
    request.answer = RMProfileSource::Permanent(*row->profile);
  } else if (!RMIsBuiltInSpace(request.spaceId)) {
    return RMStatus::kNoRoute;
  } else if (request.spaceId != Id::kLab) {
    request.answer = RMClosedForm{request.spaceId};
  }
  return RMStatus::kOk;
}

RMStatus AnswerFromRecords(const ColorRenderingConfig& config, RMRequest& request) {
  if (request.key == ColorSelectionKey()) return RMStatus::kBadArgument;
  const ColorRenderingRecord* record = ColorConfigFindRecord(config, request.key);
  if (!record) return RMStatus::kNoRenderingRecord;
  // The record's key covers all requests that it answers, so the caller gets that wider key back
  // in place of its own.
  if (!ColorKeyMatch(request.key, record->key, ColorKeyMode::kSameSets)) request.key = record->key;

  if (request.kind == RMKind::kOutput) {
    if (!record->outputProfile) return RMStatus::kModuleRefused;
    request.answer = RMProfileSource::Permanent(*record->outputProfile);
  } else if (request.kind == RMKind::kScreens) {
    if (!record->screens) return RMStatus::kModuleRefused;
    request.answer = *record->screens;
  } else if (const RMTableSet* tables = record->tables[RMColorantKindIndex(request.kind)]) {
    // A missing table still gives kOk, with an empty answer, whereas a missing profile or screen
    // set is refused. Screens were handled above, so the index stays within 0 to 2.
    request.answer = *tables;
  }
  return RMStatus::kOk;
}

}  // namespace

// Both maps give every nonzero value at least level 1. In levelMap2, 15 gives 1, 16 gives 2, and
// 32 or more gives 3; in levelMap4, 3 gives 1, 4 gives 2, and 43 or more gives 15.
constinit const ColorRenderingConfig kColorRenderingConfig = {
    .version = "4.0.1",
    .levelMap2 = MakeLevelMap([](int value) { return std::min(value / 16 + 1, 3); }),
    .levelMap4 = MakeLevelMap([](int value) { return std::min((value + 2) / 3, 15); }),
    .defaults = kDefaults,
    .records = kRecordTable.records,
};

bool ColorConfigVersionCheck(std::string_view expected, std::string_view candidate) {
  // Cuts before the second dot, so "4.0.1" becomes "4.0" and the third part may differ. A version
  // with fewer dots is compared whole.
  auto firstTwoParts = [](std::string_view v) { return v.substr(0, v.find('.', v.find('.') + 1)); };
  return expected == kColorLayerVersion && firstTwoParts(candidate) == firstTwoParts(expected);
}

const ColorRenderingRecord* ColorConfigFindRecord(const ColorRenderingConfig& config, const ColorSelectionKey& key) {
  for (const ColorRenderingRecord& record : config.records) {
    if (ColorKeyMatch(key, record.key, ColorKeyMode::kCovered)) return &record;
  }
  return nullptr;
}

const ColorDefaultProfile* ColorConfigDefaultProfile(const ColorRenderingConfig& config, RMKind kind, Id id) {
  for (const ColorDefaultProfile& row : config.defaults) {
    if (row.kind == kind && row.id == id) return &row;
  }
  return nullptr;
}

RMStatus ColorConfigQuery(const ColorRenderingConfig& config, RMRequest& request, const RMEnvironment& environment) {
  // Comes before the answer is cleared, so a request from another kind of client stays untouched.
  if (environment.clientKind != RMClientKind::kXPS) return RMStatus::kWrongEngine;
  request.answer = {};
  if (RMIsColorantKind(request.kind)) return AnswerFromRecords(config, request);
  if (!RMIsSpaceKind(request.kind) || request.spaceId == Id::kNone) return RMStatus::kModuleRefused;
  if (HasDefaultRows(request.spaceId)) return AnswerFromDefaults(config, request);
  // An output id outside the default rows, such as kDeviceDefault, gets the profile of the
  // matching record, which the key decides and not the id.
  return request.kind == RMKind::kOutput ? AnswerFromRecords(config, request) : RMStatus::kModuleRefused;
}

}  // namespace inkcount
