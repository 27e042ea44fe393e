// The built-in rendering configuration: the profiles behind the device-independent spaces, and the output profile and
// screens for every kind of device and object.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/environment.h"
#include "xpsrip/ccm/request.h"
#include "xpsrip/ccm/selection_key.h"
#include "xpsrip/ccm/status.h"

namespace inkcount {

inline constexpr std::string_view kColorLayerVersion = "4.0.1";

struct ColorRenderingRecord {
  ColorSelectionKey key;
  const RMScreenSet* screens = nullptr;
  const Bytes* outputProfile = nullptr;
  std::array<const RMTableSet*, 3> tables{};  // in the order of their kinds
};

struct ColorDefaultProfile {
  RMKind kind;
  RMColorSpaceId id;
  const Bytes* profile;  // null for a space that a formula defines
};

struct ColorRenderingConfig {
  using LevelMap = std::array<uint8_t, 256>;

  std::string_view version;
  LevelMap levelMap2;
  LevelMap levelMap4;
  std::span<const ColorDefaultProfile> defaults;
  std::span<const ColorRenderingRecord> records;
};

extern const ColorRenderingConfig kColorRenderingConfig;

// Whether `expected` is the layer's version and `candidate` agrees with it up to the second dot.
bool ColorConfigVersionCheck(std::string_view expected, std::string_view candidate);

// The first record that covers the key, and the first row of that kind and id; or null.
const ColorRenderingRecord* ColorConfigFindRecord(const ColorRenderingConfig& config, const ColorSelectionKey& key);
const ColorDefaultProfile* ColorConfigDefaultProfile(const ColorRenderingConfig& config, RMKind kind,
                                                     RMColorSpaceId id);

// Answers a request; one that a record serves takes over the record's key. A request for a table that the record
// lacks, as all built-in ones do, succeeds without an answer.
RMStatus ColorConfigQuery(const ColorRenderingConfig& config, RMRequest& request, const RMEnvironment& environment);

inline RMStatus ColorConfigLoad(RMRequest& request, const RMEnvironment& environment) {
  return ColorConfigQuery(kColorRenderingConfig, request, environment);
}

}  // namespace inkcount
