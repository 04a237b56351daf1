// SQLNativeSql in its three text forms: the statement text with its escape
// sequences rewritten as the host will receive it, without sending it.
#include <string>

#include "frame/odbc_entry.hpp"
#include "frame/odbcapi.hpp"
#include "api/odbcapi_forms.hpp"
#include "connection/odbcconn.hpp"
#include "frame/odbcmsgids.hpp"
#include "statements/odbcparse.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcapi {
namespace {

using odbcforms::Form;

// Credentials in the text never reach the trace.
void traceText(const char* label, const std::wstring& text, const char* lengthLabel, long long length) {
  const std::wstring masked = maskStatementCredentials(text.data(), text.size() * sizeof(wchar_t));
  std::string narrow;
  narrow.reserve(masked.size());
  for (wchar_t c : masked) narrow += c > 0 && c < 0x80 ? static_cast<char>(c) : '?';
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << label << narrow.c_str() << lengthLabel << length << std::endl;
}

SQLRETURN nativeSql(const char* name, Form form, SQLHDBC dbc, const void* in, SQLINTEGER inLength, void* out,
                    SQLINTEGER bufferLength, SQLINTEGER* outLength) noexcept {
  // A length below 0 other than SQL_NTS is refused on the handle (HY090).
  const bool noText = in == nullptr || inLength == 0;
  if (noText || (out == nullptr && outLength == nullptr)) {
    // Nothing to rewrite or nowhere to put it: the handle is not used.
    if (noText && out != nullptr && bufferLength > 0) odbcforms::put(form, std::wstring(), out, 1);
    if (noText && outLength != nullptr) *outLength = 0;
    return SQL_SUCCESS;
  }
  return odbcentry::call(name, dbc, kKindDbc, [&](odbcObject& object) -> unsigned int {
    auto& c = static_cast<CONNECT_INFO&>(object);
    std::wstring text;
    if (!odbcforms::take(form, in, inLength, text)) return odbcforms::refuse(form, c.errList);
    if (bufferLength < 0) {
      return c.errList.fail(odbcmsg::kInvalidBufferLength);
    }
    // A length that counted the terminator does not make it part of the SQL.
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    std::wstring rewritten;
    if (!text.empty()) {
      if (odbctrace::on()) traceText("input statement text is: ", text, "\nlen: ", inLength);
      OdbcParser parser(text.data(), text.size() * sizeof(wchar_t), c);
      rewritten = parser.list.joined();
    }
    const odbctext::Put put = odbcforms::put(form, rewritten, out, out != nullptr ? bufferLength : 0);
    if (out != nullptr && put.truncated) c.errList.vstoreError(odbcmsg::warning(odbcmsg::kStringTruncated));
    if (outLength != nullptr) *outLength = static_cast<SQLINTEGER>(put.fullUnits);
    if (odbctrace::on()) {
      traceText("output statement text: ", rewritten, "\noutlen: ", static_cast<long long>(put.fullUnits));
    }
    return 0u;
  });
}

}  // namespace

SQLRETURN cow_SQLNativeSql(SQLHDBC dbc, wchar_t* in, SQLINTEGER inLength, wchar_t* out, SQLINTEGER bufferLength,
                           SQLINTEGER* outLength) noexcept {
  return nativeSql("odbcapi.SQLNativeSql", Form::Wide, dbc, in, inLength, out, bufferLength, outLength);
}
SQLRETURN SQLNativeSql(SQLHDBC dbc, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER bufferLength,
                       SQLINTEGER* outLength) noexcept {
  return nativeSql("odbcapi.SQLNativeSql", Form::Narrow, dbc, in, inLength, out, bufferLength, outLength);
}
SQLRETURN SQLNativeSqlW(SQLHDBC dbc, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out, SQLINTEGER bufferLength,
                        SQLINTEGER* outLength) noexcept {
  return nativeSql("odbcapi.SQLNativeSqlW", Form::Utf16, dbc, in, inLength, out, bufferLength, outLength);
}

}  // namespace odbcapi
