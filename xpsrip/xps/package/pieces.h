// A part that the producer has split into pieces and interleaved with other parts. It is filed under its own name as
// soon as any piece has come; reading it pulls the package on for as long as the next piece is missing.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/pm/hash_map.h"
#include "xpsrip/xps/package/part.h"
#include "xpsrip/xps/package/part_name.h"

namespace inkcount {

class XPSInputDirectory;

// It must not be read once its directory is gone.
class XPSInputJoinedPart final : public XPSInputPart {
 public:
  XPSInputJoinedPart(PoolString name, XPSInputDirectory& directory);

  // Pulls the package up to the last piece; 0 if a piece never comes.
  uint32_t Size() override;
  XPSErrorCode Open(Ref<XPSInputStream>& stream) override;
  void Compact() override;
  XPSInputJoinedPart* AsJoined() override { return this; }

  XPSErrorCode Store(const XPSPieceName& name, Ref<XPSInputPart> piece);

  // Piece `number`, or null when the part ends before it.
  XPSErrorCode Get(uint32_t number, XPSInputPart*& piece);

  // Makes the part end with the highest piece received, and tells the number of the next unless that was the last.
  std::optional<uint32_t> Close();

 private:
  class Stream;

  XPSInputDirectory& directory_;
  PoolHashMap<uint32_t, Ref<XPSInputPart>> pieces_;  // Sparse, since the numbers come from the file.
  uint32_t count_ = 0;                               // The highest number received, plus one.
  bool hasLast_ = false;
};

// Leaves a part that is no piece alone. The first piece of a part is replaced by the new joined part, any other by
// null.
XPSErrorCode XPSInputPieceCollect(XPSInputDirectory& directory, Ref<XPSInputPart>& part);

}  // namespace inkcount
