// The glue to expat.
#include "xpsrip/xps/markup/xml_reader.h"

#include <expat.h>
#include <sys/random.h>

#include <algorithm>

#include "xpsrip/base/checked.h"
#include "xpsrip/base/scope_guard.h"

namespace inkcount {
namespace {

// expat's memory hooks have no argument of the caller's, so the pool is named here for the length of each call into it.
struct Allocator {
  PMPool& pool;
  bool& failed;
};
thread_local Allocator* currentAllocator = nullptr;

// expat takes null for failure, and the pool would take size 0 for a free.
void* Reallocate(void* block, size_t size) {
  void* result = PMReallocRetry(currentAllocator->pool, block, std::max<size_t>(size, 1), PMFlag::kInterpreter);
  if (!result) currentAllocator->failed = true;
  return result;
}

void* Allocate(size_t size) { return Reallocate(nullptr, size); }

constexpr XML_Memory_Handling_Suite kMemoryHooks = {Allocate, Reallocate, PMFree};

// expat copies what it is fed, so a large stored part goes in by slices.
constexpr size_t kMaxSlice = 128 * 1024;

// 0, which leaves the library to find its own, when the system has no random bytes to give.
uint64_t DrawSalt() {
  uint64_t salt = 0;
  return getrandom(&salt, sizeof salt, GRND_NONBLOCK) == sizeof salt ? salt : 0;
}

}  // namespace

XPSXmlReader::~XPSXmlReader() { XML_ParserFree(parser_); }

// expat goes on calling some handlers after it has been stopped.
template <auto Event, typename... Args>
void XPSXmlReader::Deliver(void* reader, Args... args) {
  const auto& self = *static_cast<XPSXmlReader*>(reader);
  if (!self.stopped_) (self.listener_->*Event)(args...);
}

bool XPSXmlReader::Init(XPSXmlListener* listener, uint64_t* salt) {
  Allocator allocator{pool_, allocationFailed_};
  const ScopedValue scope(currentAllocator, &allocator);
  parser_ = XML_ParserCreate_MM(nullptr, &kMemoryHooks, ":");
  if (!parser_) return false;
  if (salt && *salt == 0) *salt = DrawSalt();
  if (salt && *salt != 0) XML_SetHashSalt(parser_, *salt);
  if (!listener) return true;

  listener_ = listener;
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, Deliver<&XPSXmlListener::OnStartElement>, Deliver<&XPSXmlListener::OnEndElement>);
  XML_SetNamespaceDeclHandler(
      parser_,
      [](void* reader, const char* prefix, const char* uri) {
        Deliver<&XPSXmlListener::OnStartBinding>(reader, prefix ? prefix : "", uri ? uri : "");
      },
      [](void* reader, const char*) { Deliver<&XPSXmlListener::OnEndBinding>(reader); });
  XML_SetXmlDeclHandler(parser_, [](void* reader, const char* version, const char* encoding, int) {
    Deliver<&XPSXmlListener::OnDeclaration>(reader, version, encoding);
  });
  XML_SetStartDoctypeDeclHandler(parser_, [](void* reader, const char*, const char*, const char*, int) {
    Deliver<&XPSXmlListener::OnDoctype>(reader);
  });
  return true;
}

XPSXmlReader::Result XPSXmlReader::Feed(Bytes bytes, XPSFeed feed) {
  Allocator allocator{pool_, allocationFailed_};
  const ScopedValue scope(currentAllocator, &allocator);
  XML_Status status = XML_STATUS_OK;
  do {
    const std::string_view slice = AsText(bytes).substr(0, kMaxSlice);
    bytes = bytes.subspan(slice.size());
    status = XML_Parse(parser_, slice.data(), static_cast<int>(slice.size()), feed == XPSFeed::kLast && bytes.empty());
  } while (status == XML_STATUS_OK && !bytes.empty());

  // Lack of memory does not always surface under its own name: expat may, for one, go on with a namespace declaration
  // that it takes for an attribute, and a handler then stops it for that.
  if (allocationFailed_) return Result::kOutOfMemory;
  if (stopped_) return Result::kStopped;
  if (status == XML_STATUS_OK) return Result::kOk;
  return XML_GetErrorCode(parser_) == XML_ERROR_NO_ELEMENTS ? Result::kIncomplete : Result::kMalformed;
}

void XPSXmlReader::Stop() {
  stopped_ = true;
  XML_StopParser(parser_, XML_FALSE);
}

void XPSXmlReader::SetText(Text delivery) {
  const XML_CharacterDataHandler handler = [](void* reader, const char* text, int length) {
    Deliver<&XPSXmlListener::OnText>(reader, std::string_view(text, length));
  };
  XML_SetCharacterDataHandler(parser_, delivery == Text::kDelivered ? handler : nullptr);
}

XPSXmlReader::Position XPSXmlReader::position() const {
  return {SaturateCast<uint32_t>(XML_GetCurrentLineNumber(parser_)),
          SaturateCast<uint32_t>(XML_GetCurrentColumnNumber(parser_))};
}

int XPSXmlReader::errorNumber() const { return XML_GetErrorCode(parser_); }
const char* XPSXmlReader::errorText() const { return XML_ErrorString(XML_GetErrorCode(parser_)); }

}  // namespace inkcount
