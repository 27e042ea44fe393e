// A part of the package, and the stream through which its bytes are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "xpsrip/base/bytes.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/string.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/core/error.h"

namespace inkcount {

// A stream has two positions: how far it has been requested, and how far consumed. It keeps its part alive.
class XPSInputStream : public RefCounted {
 public:
  // The bytes that follow those requested before; none at the end. They stay valid until they have been consumed and
  // Request is called again. A failure may come with the last good bytes, and is repeated if asked again.
  virtual XPSErrorCode Request(Bytes& bytes) = 0;

  // Lets go of the next `count` of the requested bytes.
  virtual XPSErrorCode Consume(size_t count) = 0;

  // Makes the next Request start at the first byte not consumed.
  virtual void Rewind() = 0;

  // Copies and consumes the next unconsumed bytes. `count` falls short of the buffer only at the end or on failure.
  virtual XPSErrorCode Read(MutableBytes buffer, size_t& count);
};

class XPSInputJoinedPart;

class XPSInputPart : public RefCounted {
 public:
  // As the package spells it: without a leading slash, and not decoded in any way.
  const PoolString& name() const { return name_; }

  // The size that the package claims, 0 if unknown. A stream never gives more, but may give less.
  virtual uint32_t Size() = 0;

  // A new stream at the first byte. Any number may be open at once.
  virtual XPSErrorCode Open(Ref<XPSInputStream>& stream) = 0;

  // Replaces the content of `bytes` by that of the part. Memory is taken as the data warrants, whatever Size says.
  virtual XPSErrorCode ReadAll(PoolVector<uint8_t>& bytes);

  // For a reader that may want only the start of the part: a stream that inflates about `step` bytes at a time, of a
  // part whose Size is plausible. Null, with success, when the part is not deflated, since then reading it whole costs
  // no more, or when its Size is out of all proportion to its data.
  virtual XPSErrorCode OpenInflatingInSteps(Ref<XPSInputStream>& stream, size_t /*step*/) {
    stream = nullptr;
    return XPSErrorCode::kOk;
  }

  // For a reader that will open the part again: its bytes inflated at once, as a stream would have them. Leaves
  // `bytes` empty where a stream over the part costs no more, or where its data is irregular or memory or work would
  // not allow it; streams then read the part as always.
  virtual void InflateWhole(PoolVector<uint8_t>& bytes) { bytes.clear(); }

  // Moves the part's data to lower addresses, unless somebody may be looking at it.
  virtual void Compact() = 0;

  virtual XPSInputJoinedPart* AsJoined() { return nullptr; }

  // The part's XPSRelationshipSet, once XPSRelationshipsStart has made it.
  Ref<RefCounted> relationships;

 protected:
  explicit XPSInputPart(PoolString name) : name_(std::move(name)) {}

 private:
  PoolString name_;
};

}  // namespace inkcount
