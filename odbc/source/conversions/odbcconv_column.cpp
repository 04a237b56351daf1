// The record of a column or parameter: its owned texts, its copy (never
// sharing what it owns) and its reset for a new description.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "odbcconv_column.hpp"

// ---------------------------------------------------------------- texts

void DescText::assign(const wchar_t* text, std::size_t chars) {
  // Set even when chars is 0, so a text given as empty stays distinct from one never given.
  present_ = true;
  // One character is kept back for the terminator: with a 4-byte wchar_t, DescText{240} has 60
  // characters and keeps at most 59. The test for 0 stops the unsigned subtraction from wrapping
  // round to a huge room.
  const std::size_t room = capacityChars_ > 0 ? capacityChars_ - 1 : 0;
  text_.assign(text, std::min(chars, room));
}

// ---------------------------------------------------------------- records

// The converters a record opened and where a text conversion stopped: they
// belong to the values converted so far, never to a copy or a new describe.
static void forgetConversionState(COLUMN_INFO& c) {
  // The core library's cache owns the converter, so dropping the pointer releases nothing here.
  // The CCSID pair is zeroed with it, since it describes only that converter.
  c.converter = nullptr;
  c.converterSourceCcsid = 0;
  c.converterTargetCcsid = 0;
  c.conversionDetail = PiNlConversionDetail{};
  c.textRest = COLUMN_INFO::TextRest{};
  c.toHostConverter = nullptr;
  c.toHostSourceCcsid = 0;
  c.toHostTargetCcsid = 0;
}

// The fields are listed by hand, so a new member is copied only once it is added here. fillParts
// and substitutes are not in the list and keep the target's values.
COLUMN_INFO& COLUMN_INFO::operator=(const COLUMN_INFO& other) {
  // Without this return a self-assignment would go on to drop the record's own converters and
  // texts.
  if (this == &other) return *this;
  type = other.type;
  parameterType = other.parameterType;
  // The binding pointers are copied as addresses, so both records then refer to the same
  // application buffers.
  dataPtr = other.dataPtr;
  indicatorPtr = other.indicatorPtr;
  octetLengthPtr = other.octetLengthPtr;
  columnLength = other.columnLength;
  iOctetLength_ = other.iOctetLength_;
  displayLength = other.displayLength;
  replyIndicator = other.replyIndicator;
  rowStride = other.rowStride;
  indicatorStride = other.indicatorStride;
  rowOffset = other.rowOffset;
  cType = other.cType;
  sqlType = other.sqlType;
  secondType = other.secondType;
  precision = other.precision;
  scale = other.scale;
  length = other.length;
  ccsid = other.ccsid;
  bytesReturned = other.bytesReturned;
  deliveredWhole = other.deliveredWhole;
  trimFlags = other.trimFlags;
  xmlEncodingFlag1 = other.xmlEncodingFlag1;
  xmlEncodingFlag2 = other.xmlEncodingFlag2;
  xmlWideKinds = other.xmlWideKinds;
  xmlBinaryKinds = other.xmlBinaryKinds;
  flags = other.flags;
  locator = other.locator;
  sendType = other.sendType;
  hostLength = other.hostLength;
  doubleByte = other.doubleByte;
  nullable = other.nullable;
  nameUnusable = other.nameUnusable;
  std::memcpy(formFlags, other.formFlags, sizeof formFlags);
  updatableCode = other.updatableCode;
  searchableCode = other.searchableCode;
  columnFlags = other.columnFlags;
  // The conversion state and the owned texts are never shared.
  forgetConversionState(*this);
  nameLength = other.nameLength;
  std::memcpy(name, other.name, sizeof name);
  // The texts become absent, not empty, whatever the source holds; a caller that needs them must
  // assign them after the copy.
  for (DescText* t : {&typeName, &baseColumnName, &baseTableName, &label, &schemaName, &tableName}) t->reset();
  return *this;
}

void COLUMN_INFO::setName(const wchar_t* text, std::size_t chars) {
  // Longer names are cut to 130 characters, which leaves the last element of the array for the
  // terminator.
  chars = std::min(chars, kNameChars);
  std::wmemcpy(name, text, chars);
  name[chars] = L'\0';
  // Counted in bytes without the terminator; nameText divides by the same size to get the
  // characters back.
  nameLength = chars * sizeof(wchar_t);
}

// Fields not named here, such as cType, bytesReturned, trimFlags, sendType and hostLength, keep
// their values across a new description.
void COLUMN_INFO::clearForDescribe() {
  forgetConversionState(*this);
  type = 0;
  parameterType = 0;
  dataPtr = nullptr;
  indicatorPtr = nullptr;
  octetLengthPtr = nullptr;
  columnLength = 0;
  iOctetLength_ = 0;
  displayLength = 0;
  replyIndicator = nullptr;
  rowStride = 0;
  indicatorStride = 0;
  rowOffset = 0;
  sqlType = 0;
  secondType = 0;
  precision = 0;
  scale = 0;
  length = 0;
  ccsid = 0;
  flags = 0;
  locator = 0;
  doubleByte = 0;
  nullable = 0;
  nameUnusable = 0;
  std::memset(formFlags, 0, sizeof formFlags);
  updatableCode = 0;
  searchableCode = 0;
  columnFlags = 0;
  nameLength = 0;
  name[0] = L'\0';
  for (DescText* t : {&typeName, &baseColumnName, &baseTableName, &label, &schemaName, &tableName}) {
    // A text that was given before stays present but empty, while one never given stays absent.
    if (t->present()) t->makeEmpty();
  }
}
