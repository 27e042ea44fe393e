// A context's request for one resource, and the host that may answer it in place of the built-in configuration.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <variant>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/color_format.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/device.h"
#include "xpsrip/ccm/icc/profile_source.h"
#include "xpsrip/ccm/selection_key.h"
#include "xpsrip/ccm/status.h"

namespace inkcount {

// A space that a formula defines: linear gray, sRGB or scRGB.
struct RMClosedForm {
  RMColorSpaceId id;
};

struct RMScreenSet {
  struct Screen {
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t thresholdBits = 1;  // 1, or 2 or 4 for 3 or 15 thresholds at each position
    Bytes thresholds;
  };

  std::array<Screen, kMaxColorants> screens;
};

// Tables of 256 entries, one for the device or one for each colorant. Only a module of the client's own takes them.
struct RMTableSet {
  std::array<Bytes, kMaxColorants> tables;
};

struct RMRequest {
  using Answer = std::variant<std::monostate, RMProfileSource, RMClosedForm, RMScreenSet, RMTableSet>;

  RMKind kind = RMKind::kNone;
  RMObjectClass objectClass = RMObjectClass::kNone;
  RMColorSpaceId spaceId = RMColorSpaceId::kNone;
  RMIntent intent = RMIntent::kNone;
  ColorSelectionKey key;
  ColorFormat colorFormat = ColorFormat::kNone;
  Answer answer;

  bool answered() const { return !std::holds_alternative<std::monostate>(answer); }
};

class RMColorHost {
 public:
  // Shows the host the requests that it asked to see; it may answer any of them.
  virtual RMStatus QueryColorantFormats(std::span<RMRequest> requests) = 0;
  // Ends the use of the answers, all of which the colour layer has copied by then.
  virtual RMStatus ReleaseColorantFormats(std::span<RMRequest> requests) = 0;

 protected:
  ~RMColorHost() = default;
};

class RMKindSet {
 public:
  constexpr RMKindSet() = default;
  constexpr RMKindSet(std::initializer_list<RMKind> kinds) {
    for (RMKind kind : kinds) Add(kind);
  }

  constexpr void Add(RMKind kind) { bits_ |= Bit(kind); }
  constexpr bool Has(RMKind kind) const { return bits_ & Bit(kind); }
  constexpr bool Contains(RMKindSet other) const { return (other.bits_ & ~bits_) == 0; }
  constexpr bool empty() const { return bits_ == 0; }

 private:
  static constexpr uint32_t Bit(RMKind kind) { return 1u << static_cast<int>(kind); }

  uint32_t bits_ = 0;
};

inline constexpr int kRMKindCount = 10;

class RMModule;

// The resources that a page needs, and which of them the host wants a say in.
struct RMColorantList {
  RMKindSet kinds;
  RMKindSet hostFormats;   // the host is asked for these one by one, when they are needed
  RMKindSet hostSupplied;  // the host is asked for these together, and again whenever the context changes
  std::array<const RMModule*, kRMKindCount> modules{};  // by kind; null takes the built-in module
};

// The four colour spaces, and the screens when `pageFormat` has fewer than 8 bits per colorant.
RMColorantList RMColorantListInit(ColorFormat pageFormat);

}  // namespace inkcount
