#include "xpsrip/pdi/font/registry.h"

#include <utility>

#include "xpsrip/base/status.h"

namespace inkcount {

void FRSFontHandle::FRSclosefont() {
  if (!isOpen()) return;
  font_.reset();
  --registry_->openFonts_;
}

FRSStatus FRSRegistry::FRSinstallrip(FRSSocketId id, PoolPtr<FRSSocket> socket) {
  for (const Slot& slot : installed()) {
    if (slot.id == id) return FRSStatus::kOk;
  }
  if (!socket) return FRSStatus::kOutOfMemory;
  if (socketCount_ == kMaxSockets) return FRSStatus::kNoRoom;
  RETURN_IF_FAILED(socket->Init());
  slots_[socketCount_++] = {id, std::move(socket)};
  return FRSStatus::kOk;
}

FRSStatus FRSRegistry::FRSsetdlfont(const FRSFontData& data, std::string_view name, FRSFontType type) {
  FRSStatus status = FRSStatus::kFailed;
  for (const Slot& slot : installed()) {
    status = slot.socket->SetDLFont(data, name, type);
    if (!Failed(status)) break;
  }
  return status;
}

FRSStatus FRSRegistry::FRSpclfindfont(const FRSFontData& data, FRSFontHandle& handle) {
  handle.FRSclosefont();
  if (openFonts_ == kMaxOpenFonts) return FRSStatus::kNoRoom;
  FRSStatus status = FRSStatus::kFailed;
  for (const Slot& slot : installed()) {
    status = slot.socket->OpenFont(data, handle.font_);
    if (Failed(status)) continue;
    handle.registry_ = this;
    handle.socket_ = slot.socket.get();
    ++openFonts_;
    break;
  }
  return status;
}

FRSStatus FRSRegistry::FRSsetDirBoldOblFont(const FRSFontHandle& handle, const FRSFontSetting& setting) {
  if (!handle.isOpen()) return FRSStatus::kFailed;
  if (current_ && current_ != handle.socket_) current_->Leave();
  current_ = handle.socket_;
  return current_->SetFont(*handle.font_, setting);
}

FRSStatus FRSRegistry::FRSripchar(FRSGlyphCode code, FRSGlyph& glyph) {
  return current_ ? current_->RenderGlyph(code, glyph) : FRSStatus::kFailed;
}

FRSStatus FRSRegistry::RenditionKeyOf(const FRSFontHandle& handle, const FRSFontSetting& setting,
                                      FRSRenditionKey& key) {
  key = {};
  return handle.isOpen() ? handle.socket_->RenditionKey(*handle.font_, setting, key) : FRSStatus::kOk;
}

}  // namespace inkcount
