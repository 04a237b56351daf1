// The service C interface: error handles and what a caller reads from them,
// message-text and trace-data handles. Every call holds the object behind its
// handle while it works, so a delete in another thread only clears the slot
// and the object goes when the call is done.
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/service/PiBbHandleManager.hpp"
#include "base/service/PiSvLogMessage.hpp"
#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "capi/tqzsv.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "tqzsv.h"
#include "platform/lasting.hpp"

// Kept apart from the error handles although both managers hold PiSvMessage objects. A handle has
// a meaning only in the manager that issued it.
TQZ_EXPORT PiBbHandleManager<PiSvMessage>& tqzSV_messageTextHandleMgr = tqz::keep<PiBbHandleManager<PiSvMessage>>();
TQZ_EXPORT PiBbHandleManager<PiSvTrcData>& tqzSV_traceDataHandleMgr = tqz::keep<PiBbHandleManager<PiSvTrcData>>();

namespace {

using ErrorHold = PiBbHandleManager<PiSvMessage>::Hold;

// The snapshot message an index selects: 0 the first, past the count the
// last. Null when there are none.
const PiSvMessage* select(const PiSvMessage& message, unsigned long index) {
  // The returned pointer leads into this list, so a caller must keep its hold on message for as
  // long as it uses the result.
  const std::vector<PiSvMessage>& list = message.getSnapshotList();
  const std::uint32_t count = static_cast<std::uint32_t>(list.size());
  if (count == 0) return nullptr;
  // Indexes count from 1. With three messages, 0 and 1 both select list[0], 2 selects list[1], and
  // 9 is lowered to 3 and selects list[2].
  if (index == 0) index = 1;
  if (index > count) index = count;
  return &list[index - 1];
}

// Tells copyItem which text of the chosen message to read. An empty Text is a valid answer, while
// an empty file name or library is reported as kValueNotKnown.
enum class Item { Text, FileName, Library };

// The narrow copy rule of the text queries: the buffer zeroed, the text
// when it is shorter than the buffer, otherwise 111 and length - 1 bytes;
// *needed gets the length plus 1 either way.
unsigned int copyItem(unsigned long errorHandle, unsigned long index, Item item, char* buffer, unsigned long length,
                      unsigned long* needed) {
  // The hold lasts to the end of the function because chosen and the text behind it belong to the
  // held message. The handle is tested before the buffer, so with both bad the caller gets
  // kInvalidHandle.
  ErrorHold held = tqzSV_errorMessageHandleMgr.hold(errorHandle);
  if (!held) return tqz::rc::kInvalidHandle;
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  const PiSvMessage* chosen = select(*held, index);
  if (chosen == nullptr) return tqz::rc::kNoMessages;
  const PiNlWString& wide = item == Item::Text       ? chosen->getText()
                            : item == Item::FileName ? chosen->getMessageFileName()
                                                     : chosen->getMessageFileLibrary();
  if (item != Item::Text && wide.empty()) return tqz::rc::kValueNotKnown;
  const PiNlString text = PiNlWString::other(wide.c_str());
  // All length bytes are cleared, not just one after the text. This also supplies the terminator,
  // since both copies below leave at least the last byte alone.
  std::memset(buffer, 0, length);
  unsigned int rc = 0;
  // Strictly shorter, to leave room for the terminator. A text of 5 bytes with length 5 gives 111,
  // 4 bytes copied and *needed 6; length 6 takes it whole.
  if (text.size() < length) {
    std::memcpy(buffer, text.data(), text.size());
  } else {
    rc = tqz::rc::kBufferOverflow;
    // Length 0 copies nothing, as length - 1 would wrap. The call still returns 111 and sets
    // *needed, so a caller can ask for the size this way, given a buffer that is not null.
    if (length != 0) std::memcpy(buffer, text.data(), length - 1);
  }
  if (needed != nullptr) *needed = static_cast<unsigned long>(text.size()) + 1;
  return rc;
}

// The W forms over the narrow ones: length and *needed in bytes of 4-byte
// characters; on any failure the caller's buffer and *needed stay as they
// were.
unsigned int copyItemW(unsigned long errorHandle, unsigned long index, Item item, wchar_t* buffer,
                       unsigned long length, unsigned long* needed) {
  // Tested before the handle is looked up, the reverse of copyItem's order: with both bad, this
  // function returns kNullPointer.
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  // Whole characters only: a length of 22 bytes counts as 5.
  const unsigned long chars = length / sizeof(wchar_t);
  // The extra element gives copyItem a real buffer even when chars is 0. That case then ends as an
  // overflow and not as a null pointer.
  std::vector<char> narrow(chars + 1, '\0');
  unsigned long narrowNeeded = 0;
  const unsigned int rc = copyItem(errorHandle, index, item, narrow.data(), chars, &narrowNeeded);
  // Leaves before anything of the caller's is written. The cut text that copyItem delivers on
  // overflow is therefore dropped here, and the needed size is not reported.
  if (rc != 0) return rc;
  // narrowNeeded counts narrow bytes and the terminator, so "abc" gives 4 and *needed becomes 16.
  if (needed != nullptr) *needed = narrowNeeded * sizeof(wchar_t);
  const PiNlWString wide = PiNlString::other(narrow.data());
  // Success means the narrow text was shorter than chars, so narrowNeeded is at most chars and the
  // terminator fits. wcsncpy fills with zeros up to that count; unlike in copyItem, the rest of
  // the buffer is not cleared.
  std::wcsncpy(buffer, wide.c_str(), narrowNeeded < chars ? narrowNeeded : chars);
  return 0;
}

// Used as the index of the last message. An unknown handle also gives 0, just as one without
// messages does, so callers test validError first to tell them apart.
unsigned long messageCount(unsigned long errorHandle) {
  ErrorHold held = tqzSV_errorMessageHandleMgr.hold(errorHandle);
  return held ? static_cast<std::uint32_t>(held->getSnapshotList().size()) : 0;
}

// The hold ends with this expression, so true describes only that moment. Whoever goes on to use
// the object must take a hold of their own.
bool validError(unsigned long errorHandle) { return static_cast<bool>(tqzSV_errorMessageHandleMgr.hold(errorHandle)); }

// Being noexcept, it ends the process if an exception gets past the boundary, so none can unwind
// into a C caller.
template <typename Body>
unsigned int guarded(const char* function, Body&& body) noexcept {
  return tqz::boundary::guarded(function, std::forward<Body>(body));
}

// Narrows a component or product given as wide text; null stays null.
struct Narrowed {
  // isNull keeps null and empty text apart: the create functions skip setComponentID for null but
  // call it for an empty component.
  explicit Narrowed(const wchar_t* text) : isNull(text == nullptr) {
    if (text != nullptr) value = PiNlWString::other(text);
  }
  // The pointer leads into value and is good only while this object lives, so it must be a named
  // local around the call that uses it.
  const char* get() const { return isNull ? nullptr : value.c_str(); }
  bool isNull;
  PiNlString value;
};

}  // namespace

extern "C" {

// ---- error handles

TQZ_EXPORT unsigned int tqzSV_CreateErrHandle(unsigned long* errorHandle) {
  return guarded("tqzSV_CreateErrHandle", [&]() -> unsigned int {
    // Checked before the allocation, so a call with nowhere to put the handle creates no object.
    if (errorHandle == nullptr) return tqz::rc::kNullPointer;
    auto* message = new PiSvMessage();
    *errorHandle = tqzSV_errorMessageHandleMgr.getHandle(message);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSV_DeleteErrHandle(unsigned long errorHandle) {
  return guarded("tqzSV_DeleteErrHandle", [&]() -> unsigned int {
    // retire reports whether it knew the handle; an unknown one gives kInvalidHandle.
    return tqzSV_errorMessageHandleMgr.retire(errorHandle) ? 0 : tqz::rc::kInvalidHandle;
  });
}

TQZ_EXPORT unsigned int tqzSV_ClearErrHandle(unsigned long errorHandle) {
  return guarded("tqzSV_ClearErrHandle", [&]() -> unsigned int {
    ErrorHold held = tqzSV_errorMessageHandleMgr.hold(errorHandle);
    if (!held) return tqz::rc::kInvalidHandle;
    // Only the object's contents are reset. The handle keeps its number and can go on being used.
    held->reset();
    return 0;
  });
}

// Gives the number of messages the indexed queries can reach: indexes 1 to *count each select
// their own message, and larger ones repeat the last.
TQZ_EXPORT unsigned int tqzSV_GetErrCount(unsigned long errorHandle, unsigned long* count) {
  return guarded("tqzSV_GetErrCount", [&]() -> unsigned int {
    ErrorHold held = tqzSV_errorMessageHandleMgr.hold(errorHandle);
    if (!held) return tqz::rc::kInvalidHandle;
    if (count == nullptr) return tqz::rc::kNullPointer;
    *count = static_cast<std::uint32_t>(held->getSnapshotList().size());
    return 0;
  });
}

// index follows the rule of select: it counts from 1, and values out of range are moved to the
// first or last message instead of failing.
TQZ_EXPORT unsigned int tqzSV_GetErrTextIndexed(unsigned long errorHandle, unsigned long index, char* buffer,
                                                unsigned long length, unsigned long* needed) {
  return guarded("tqzSV_GetErrTextIndexed",
                 [&] { return copyItem(errorHandle, index, Item::Text, buffer, length, needed); });
}

TQZ_EXPORT unsigned int tqzSV_GetErrText(unsigned long errorHandle, char* buffer, unsigned long length,
                                         unsigned long* needed) {
  return guarded("tqzSV_GetErrText", [&]() -> unsigned int {
    if (!validError(errorHandle)) return tqz::rc::kInvalidHandle;
    // The count serves as the index, which picks the last message; 0 leads to kNoMessages. The
    // handle is looked up again inside copyItem, so a delete after the check above still ends in
    // kInvalidHandle.
    return copyItem(errorHandle, messageCount(errorHandle), Item::Text, buffer, length, needed);
  });
}

TQZ_EXPORT unsigned int tqzSV_GetErrTextIndexedW(unsigned long errorHandle, unsigned long index, wchar_t* buffer,
                                                 unsigned long length, unsigned long* needed) {
  return guarded("tqzSV_GetErrTextIndexedW",
                 [&] { return copyItemW(errorHandle, index, Item::Text, buffer, length, needed); });
}

TQZ_EXPORT unsigned int tqzSV_GetErrTextW(unsigned long errorHandle, wchar_t* buffer, unsigned long length,
                                          unsigned long* needed) {
  return guarded("tqzSV_GetErrTextW", [&]() -> unsigned int {
    // Because this check comes before copyItemW, a bad handle wins over a null buffer here, while
    // the indexed W form reports the null buffer.
    if (!validError(errorHandle)) return tqz::rc::kInvalidHandle;
    return copyItemW(errorHandle, messageCount(errorHandle), Item::Text, buffer, length, needed);
  });
}

TQZ_EXPORT unsigned int tqzSV_GetErrClassIndexed(unsigned long errorHandle, unsigned long index,
                                                 unsigned long* messageClass) {
  return guarded("tqzSV_GetErrClassIndexed", [&]() -> unsigned int {
    ErrorHold held = tqzSV_errorMessageHandleMgr.hold(errorHandle);
    if (!held) return tqz::rc::kInvalidHandle;
    if (messageClass == nullptr) return tqz::rc::kNullPointer;
    // chosen is read under the hold taken above, so the message cannot be destroyed by a delete
    // before its class is copied out.
    const PiSvMessage* chosen = select(*held, index);
    if (chosen == nullptr) return tqz::rc::kNoMessages;
    *messageClass = chosen->getMessageClass();
    return 0;
  });
}

// Needs no handle check or count of its own: the indexed form does both under one hold, so the
// list is looked at only once.
TQZ_EXPORT unsigned int tqzSV_GetErrClass(unsigned long errorHandle, unsigned long* messageClass) {
  return guarded("tqzSV_GetErrClass", [&]() -> unsigned int {
    return tqzSV_GetErrClassIndexed(errorHandle, ~0ul, messageClass);  // past the count: the last
  });
}

TQZ_EXPORT unsigned int tqzSV_GetErrFileNameIndexed(unsigned long errorHandle, unsigned long index, char* buffer,
                                                    unsigned long length, unsigned long* needed) {
  return guarded("tqzSV_GetErrFileNameIndexed",
                 [&] { return copyItem(errorHandle, index, Item::FileName, buffer, length, needed); });
}

// File name of the last message. A message without one gives kValueNotKnown, and the search does
// not go back to an earlier message that has one.
TQZ_EXPORT unsigned int tqzSV_GetErrFileName(unsigned long errorHandle, char* buffer, unsigned long length,
                                             unsigned long* needed) {
  return guarded("tqzSV_GetErrFileName", [&]() -> unsigned int {
    if (!validError(errorHandle)) return tqz::rc::kInvalidHandle;
    return copyItem(errorHandle, messageCount(errorHandle), Item::FileName, buffer, length, needed);
  });
}

TQZ_EXPORT unsigned int tqzSV_GetErrFileNameIndexedW(unsigned long errorHandle, unsigned long index,
                                                     wchar_t* buffer, unsigned long length, unsigned long* needed) {
  return guarded("tqzSV_GetErrFileNameIndexedW",
                 [&] { return copyItemW(errorHandle, index, Item::FileName, buffer, length, needed); });
}

// Differs from the file name query only in the Item it passes; clearing, cutting and *needed
// follow copyItem.
TQZ_EXPORT unsigned int tqzSV_GetErrLibNameIndexed(unsigned long errorHandle, unsigned long index, char* buffer,
                                                   unsigned long length, unsigned long* needed) {
  return guarded("tqzSV_GetErrLibNameIndexed",
                 [&] { return copyItem(errorHandle, index, Item::Library, buffer, length, needed); });
}

TQZ_EXPORT unsigned int tqzSV_GetErrLibName(unsigned long errorHandle, char* buffer, unsigned long length,
                                            unsigned long* needed) {
  return guarded("tqzSV_GetErrLibName", [&]() -> unsigned int {
    if (!validError(errorHandle)) return tqz::rc::kInvalidHandle;
    return copyItem(errorHandle, messageCount(errorHandle), Item::Library, buffer, length, needed);
  });
}

TQZ_EXPORT unsigned int tqzSV_GetErrLibNameIndexedW(unsigned long errorHandle, unsigned long index,
                                                    wchar_t* buffer, unsigned long length, unsigned long* needed) {
  return guarded("tqzSV_GetErrLibNameIndexedW",
                 [&] { return copyItemW(errorHandle, index, Item::Library, buffer, length, needed); });
}

// Substitution text is treated as raw bytes, so the rules differ from copyItem: it is not
// narrowed, no terminator is added, and *needed is the plain size.
TQZ_EXPORT unsigned int tqzSV_GetErrSubstTextIndexed(unsigned long errorHandle, unsigned long index,
                                                     unsigned char* buffer, unsigned long length,
                                                     unsigned long* needed) {
  return guarded("tqzSV_GetErrSubstTextIndexed", [&]() -> unsigned int {
    ErrorHold held = tqzSV_errorMessageHandleMgr.hold(errorHandle);
    if (!held) return tqz::rc::kInvalidHandle;
    if (buffer == nullptr) return tqz::rc::kNullPointer;
    const PiSvMessage* chosen = select(*held, index);
    if (chosen == nullptr) return tqz::rc::kNoMessages;
    unsigned long size = 0;
    const unsigned char* data = chosen->getSubstitutionText(&size);
    // Tested before the buffer is cleared, so a message without substitution data leaves the
    // caller's buffer as it was.
    if (data == nullptr || size == 0) return tqz::rc::kValueNotKnown;
    std::memset(buffer, 0, length);
    // Fills the buffer to its last byte. Ten bytes of data with length 10 succeed; with length 8
    // the first 8 are copied, *needed is 10 and the result is kBufferOverflow.
    std::memcpy(buffer, data, size < length ? size : length);
    if (needed != nullptr) *needed = size;
    return size > length ? tqz::rc::kBufferOverflow : 0u;
  });
}

TQZ_EXPORT unsigned int tqzSV_GetErrSubstText(unsigned long errorHandle, unsigned char* buffer, unsigned long length,
                                              unsigned long* needed) {
  return guarded("tqzSV_GetErrSubstText", [&]() -> unsigned int {
    if (!validError(errorHandle)) return tqz::rc::kInvalidHandle;
    return tqzSV_GetErrSubstTextIndexed(errorHandle, messageCount(errorHandle), buffer, length, needed);
  });
}

// *active is cleared before the type is looked at, so an unknown type also leaves 0 there.
TQZ_EXPORT unsigned int tqzSV_IsLogActive(unsigned long logType, unsigned long* active) {
  return guarded("tqzSV_IsLogActive", [&]() -> unsigned int {
    if (active == nullptr) return tqz::rc::kNullPointer;
    *active = 0;
    switch (logType) {
      // These two types are accepted but always reported as inactive; only type 2 asks for a live
      // state.
      case 0:
      case 3:
        return 0;
      case 2:
        *active = PiSvTrcData::isTraceActive() ? 1 : 0;
        return 0;
      default:
        return tqz::rc::kLogTypeUnknown;
    }
  });
}

// ---- message-text handles

TQZ_EXPORT unsigned int tqzSV_CreateMessageTextHandle(const char*, const char* component, unsigned long* handle) {
  // The first argument has no name and no effect. A null component is not an error: the new
  // message keeps the component it was constructed with.
  return guarded("tqzSV_CreateMessageTextHandle", [&]() -> unsigned int {
    if (handle == nullptr) return tqz::rc::kNullPointer;
    auto* message = new PiSvMessage();
    if (component != nullptr) message->setComponentID(component);
    *handle = tqzSV_messageTextHandleMgr.getHandle(message);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSV_CreateMessageTextHandleW(const wchar_t* product, const wchar_t* component,
                                                       unsigned long* handle) {
  return guarded("tqzSV_CreateMessageTextHandleW", [&]() -> unsigned int {
    // Both must stay alive until the narrow function returns, as get() lends pointers into them.
    // The null check of handle is left to that function.
    const Narrowed narrowProduct(product), narrowComponent(component);
    return tqzSV_CreateMessageTextHandle(narrowProduct.get(), narrowComponent.get(), handle);
  });
}

TQZ_EXPORT unsigned int tqzSV_DeleteMessageTextHandle(unsigned long handle) {
  return guarded("tqzSV_DeleteMessageTextHandle", [&]() -> unsigned int {
    return tqzSV_messageTextHandleMgr.retire(handle) ? 0 : tqz::rc::kInvalidHandle;
  });
}

TQZ_EXPORT unsigned int tqzSV_SetMessageProduct(unsigned long handle, const char*) {
  return guarded("tqzSV_SetMessageProduct", [&]() -> unsigned int {
    // Only tells whether the handle is known; the product text is not stored.
    return tqzSV_messageTextHandleMgr.hold(handle) ? 0 : tqz::rc::kInvalidHandle;
  });
}

TQZ_EXPORT unsigned int tqzSV_SetMessageComponent(unsigned long handle, const char* component) {
  return guarded("tqzSV_SetMessageComponent", [&]() -> unsigned int {
    auto held = tqzSV_messageTextHandleMgr.hold(handle);
    if (!held) return tqz::rc::kInvalidHandle;
    // A null component changes nothing and still returns 0, so success does not prove that a
    // component was set.
    if (component != nullptr) held->setComponentID(component);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSV_SetMessageClass(unsigned long handle, unsigned long messageClass) {
  return guarded("tqzSV_SetMessageClass", [&]() -> unsigned int {
    auto held = tqzSV_messageTextHandleMgr.hold(handle);
    if (!held) return tqz::rc::kInvalidHandle;
    // Checked before the cast so that no number above Error becomes a MessageClass. The argument
    // is unsigned, so no lower bound is needed.
    if (messageClass > PiSvMessage::Error) return tqz::rc::kNotConfigured;
    held->setMessageClass(static_cast<PiSvMessage::MessageClass>(messageClass));
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSV_LogMessageText(unsigned long, const char*) { return 0; }
TQZ_EXPORT unsigned int tqzSV_LogMessageTextW(unsigned long, const wchar_t*) { return 0; }

// ---- trace-data handles

TQZ_EXPORT unsigned int tqzSV_CreateTraceDataHandle(const char*, const char* component, unsigned long* handle) {
  return guarded("tqzSV_CreateTraceDataHandle", [&]() -> unsigned int {
    if (handle == nullptr) return tqz::rc::kNullPointer;
    // Trace objects follow the same pattern as message texts: create, set the component if one is
    // given, then hand the object to its manager.
    auto* trace = new PiSvTrcData();
    if (component != nullptr) trace->setComponentID(component);
    *handle = tqzSV_traceDataHandleMgr.getHandle(trace);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSV_CreateTraceDataHandleW(const wchar_t* product, const wchar_t* component,
                                                     unsigned long* handle) {
  return guarded("tqzSV_CreateTraceDataHandleW", [&]() -> unsigned int {
    // Narrowed keeps a null component null, so the narrow function still sees that none was given
    // and skips setComponentID.
    const Narrowed narrowProduct(product), narrowComponent(component);
    return tqzSV_CreateTraceDataHandle(narrowProduct.get(), narrowComponent.get(), handle);
  });
}

TQZ_EXPORT unsigned int tqzSV_DeleteTraceDataHandle(unsigned long handle) {
  return guarded("tqzSV_DeleteTraceDataHandle", [&]() -> unsigned int {
    return tqzSV_traceDataHandleMgr.retire(handle) ? 0 : tqz::rc::kInvalidHandle;
  });
}

TQZ_EXPORT unsigned int tqzSV_SetTraceProduct(unsigned long handle, const char*) {
  return guarded("tqzSV_SetTraceProduct", [&]() -> unsigned int {
    // As for message texts, the product is ignored and the result depends on the handle alone.
    return tqzSV_traceDataHandleMgr.hold(handle) ? 0 : tqz::rc::kInvalidHandle;
  });
}

TQZ_EXPORT unsigned int tqzSV_SetTraceComponent(unsigned long handle, const char* component) {
  return guarded("tqzSV_SetTraceComponent", [&]() -> unsigned int {
    // The hold keeps the trace object alive through setComponentID, even if another thread deletes
    // the handle meanwhile.
    auto held = tqzSV_traceDataHandleMgr.hold(handle);
    if (!held) return tqz::rc::kInvalidHandle;
    if (component != nullptr) held->setComponentID(component);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSV_LogTraceData(unsigned long, const char*, unsigned long) {
  return tqz::rc::kInvalidHandle;
}
TQZ_EXPORT unsigned int tqzSV_LogTraceDataW(unsigned long, const wchar_t*, unsigned long) {
  return tqz::rc::kInvalidHandle;
}

}  // extern "C"
