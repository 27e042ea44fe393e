// The XML library behind a small interface: its memory comes from the job's pool, and its events go to a listener.
#pragma once

#include <cstdint>
#include <string_view>

#include "xpsrip/base/bytes.h"
#include "xpsrip/pm/pool.h"

struct XML_ParserStruct;

namespace inkcount {

// Names arrive as "<namespace URI>:<local name>", or as the local name alone.
class XPSXmlListener {
 public:
  // `attributes` holds name, value, name, value, and so on up to a null.
  virtual void OnStartElement(const char* name, const char** attributes) = 0;
  virtual void OnEndElement(const char* name) = 0;
  virtual void OnText(std::string_view text) = 0;
  // Before the start and after the end of the element that declares the binding.
  virtual void OnStartBinding(std::string_view prefix, std::string_view uri) = 0;
  virtual void OnEndBinding() = 0;
  // Either may be null.
  virtual void OnDeclaration(const char* version, const char* encoding) = 0;
  virtual void OnDoctype() = 0;

 protected:
  ~XPSXmlListener() = default;
};

// Whether a feed is the last of a document, or more of it is to come.
enum class XPSFeed : uint8_t { kMoreToCome, kLast };

class XPSXmlReader {
 public:
  enum class Result { kOk, kStopped, kOutOfMemory, kIncomplete, kMalformed };

  struct Position {
    uint32_t line = 1;
    uint32_t column = 0;
  };

  explicit XPSXmlReader(PMPool& pool) : pool_(pool) {}
  XPSXmlReader(const XPSXmlReader&) = delete;
  XPSXmlReader& operator=(const XPSXmlReader&) = delete;
  ~XPSXmlReader();

  // Without a listener the reader only checks that the text is well-formed. The XML library salts its hash tables
  // against names made to collide: with `salt` they take the salt found there, or one drawn from the system and left
  // there when it holds 0, so that readers can share one draw; without, the library draws its own. False when memory
  // runs out.
  [[nodiscard]] bool Init(XPSXmlListener* listener, uint64_t* salt = nullptr);

  // Events may be held back until the last feed. Not to be called from within an event. Once an allocation has
  // failed, in this feed or an earlier one, the answer is kOutOfMemory.
  Result Feed(Bytes bytes, XPSFeed feed);

  // From within an event: no further event is delivered, and Feed answers kStopped.
  void Stop();

  // Character data is delivered only while it is asked for.
  enum class Text : uint8_t { kSkipped, kDelivered };
  void SetText(Text delivery);

  Position position() const;
  // Of the latest kMalformed. The text may be null.
  int errorNumber() const;
  const char* errorText() const;

 private:
  template <auto Event, typename... Args>
  static void Deliver(void* reader, Args... args);

  PMPool& pool_;
  XPSXmlListener* listener_ = nullptr;
  XML_ParserStruct* parser_ = nullptr;
  bool stopped_ = false;
  bool allocationFailed_ = false;
};

}  // namespace inkcount
