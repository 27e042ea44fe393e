// The registry of font sockets. It finds the socket that takes a font and sends every later call about that font there.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "xpsrip/pdi/font/socket.h"

namespace inkcount {

class FRSRegistry;

// An open font, or none. It must be closed or destroyed before its registry.
class FRSFontHandle {
 public:
  FRSFontHandle() = default;
  FRSFontHandle(const FRSFontHandle&) = delete;
  FRSFontHandle& operator=(const FRSFontHandle&) = delete;
  ~FRSFontHandle() { FRSclosefont(); }

  bool isOpen() const { return font_ != nullptr; }
  void FRSclosefont();

 private:
  friend class FRSRegistry;

  FRSRegistry* registry_ = nullptr;
  FRSSocket* socket_ = nullptr;
  PoolPtr<FRSFont> font_;
};

class FRSRegistry {
 public:
  static constexpr size_t kMaxSockets = 4;
  static constexpr size_t kMaxOpenFonts = 3000;

  FRSRegistry() = default;
  FRSRegistry(const FRSRegistry&) = delete;
  FRSRegistry& operator=(const FRSRegistry&) = delete;

  // Initialises the socket and keeps it. An id that is installed already stays as it is.
  FRSStatus FRSinstallrip(FRSSocketId id, PoolPtr<FRSSocket> socket);

  // These two try the sockets in the order of their installation; when none agrees, the last one's answer is given.
  FRSStatus FRSsetdlfont(const FRSFontData& data, std::string_view name, FRSFontType type);
  FRSStatus FRSpclfindfont(const FRSFontData& data, FRSFontHandle& handle);

  // Makes the font's socket current and chooses what FRSripchar renders.
  FRSStatus FRSsetDirBoldOblFont(const FRSFontHandle& handle, const FRSFontSetting& setting);
  FRSStatus FRSripchar(FRSGlyphCode code, FRSGlyph& glyph);
  // As the socket of the handle's font tells; not shareable for a handle that is not open. After a failure the font
  // must be set again.
  FRSStatus RenditionKeyOf(const FRSFontHandle& handle, const FRSFontSetting& setting, FRSRenditionKey& key);

 private:
  friend class FRSFontHandle;

  struct Slot {
    FRSSocketId id{};
    PoolPtr<FRSSocket> socket;
  };

  std::span<Slot> installed() { return {slots_.data(), socketCount_}; }

  std::array<Slot, kMaxSockets> slots_;  // Shut down from the last to the first.
  size_t socketCount_ = 0;
  size_t openFonts_ = 0;
  FRSSocket* current_ = nullptr;
};

}  // namespace inkcount
