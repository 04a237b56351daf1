// Character-set names of the XML declaration rewrite, by CCSID.
#include <cstddef>
#include <cstdint>

#include "odbcconv_xmldecl.hpp"

namespace {

// Finds the character-set name that an XML declaration gets for a CCSID, by a search through a
// constant table. XmlDataBuf::updateXmlDeclaration asks for the name, encodes it in the target
// encoding and writes it between the quotes of the encoding attribute. It supplies the name for
// 1200 itself and does not ask here. A CCSID without a row gives null, which the rewrite turns
// into an empty name between the quotes, not into an error.
struct NameRow {
  std::uint16_t ccsid;
  // Plain ASCII, because the rewrite converts it from CCSID 819. Once encoded it must fit the 48
  // bytes of a Run, or the rewrite ends with kNoConverter; at four bytes per character, a UTF-32
  // row has room for 12 characters.
  const char* name;
};

// Several CCSIDs may share a name, as 1200, 13488 and 17584 do, so a name does not lead back to
// one CCSID. The rows are not in numeric order (8612 stands before 423), which rules out a binary
// search. Name length matters to the rewrite: putting ISO-8859-1 where UTF-8 stood adds five bytes
// to an 8-bit value, which must come from trailing blanks or the value stays unchanged.
constexpr NameRow kNames[] = {
    {37, "QEV037"},        {273, "QEV273"},       {277, "QEV277"},       {278, "QEV278"},
    {280, "QEV280"},       {284, "QEV284"},       {285, "QEV285"},       {297, "QEV297"},
    {367, "US-ASCII"},     {420, "QEV420"},       {8612, "QEV420"},      {16840, "QEV420"},
    {62224, "QEV420"},     {62233, "QEV420"},     {62234, "QEV420"},     {62250, "QEV420"},
    {423, "QEV423"},       {424, "QEV424"},       {8616, "QEV424"},      {12712, "QEV424"},
    {62211, "QEV424"},     {62229, "QEV424"},     {62235, "QEV424"},     {62240, "QEV424"},
    {62245, "QEV424"},     {437, "QEV437"},       {500, "QEV500"},       {808, "QEV808"},
    {813, "ISO-8859-7"},   {4909, "ISO-8859-7"},  {9005, "ISO-8859-7"},  {819, "ISO-8859-1"},
    {838, "QEV-Thai"},     {1160, "QEV-Thai"},    {850, "QEV850"},       {852, "QEV852"},
    {855, "QEV855"},       {857, "QEV857"},       {858, "QEV00858"},     {862, "QEV862"},
    {62209, "QEV862"},     {62213, "QEV862"},     {62221, "QEV862"},     {62231, "QEV862"},
    {62242, "QEV862"},     {863, "QEV863"},       {864, "QEV864"},       {17248, "QEV864"},
    {62218, "QEV864"},     {62225, "QEV864"},     {866, "QEV866"},       {867, "QEV867"},
    {869, "QEV869"},       {870, "QEV870"},       {871, "QEV871"},       {872, "QEV872"},
    {874, "TIS-620"},      {1161, "TIS-620"},     {1162, "TIS-620"},     {878, "KOI8-R"},
    {901, "ISO-8859-13"},  {902, "QEV902"},       {904, "QEV904"},       {912, "ISO-8859-2"},
    {915, "ISO-8859-5"},   {916, "ISO-8859-8-I"}, {62238, "ISO-8859-8-I"}, {62243, "ISO-8859-8-I"},
    {920, "ISO-8859-9"},   {921, "QEV921"},       {922, "QEV922"},       {923, "ISO-8859-15"},
    {924, "QEV00924"},     {932, "Shift_JIS"},    {5039, "Shift_JIS"},   {943, "Windows-31J"},
    {949, "EUC-KR"},       {970, "EUC-KR"},       {950, "Big5"},         {1370, "Big5"},
    {954, "EUC-JP"},       {964, "EUC-TW"},       {1004, "Microsoft-Publish"}, {1026, "QEV1026"},
    {1043, "QEV1043"},     {1047, "QEV1047"},     {1051, "hp-roman8"},   {1089, "ISO-8859-6"},
    {62227, "ISO-8859-6"}, {1129, "VISCII"},      {1163, "VISCII"},      {1140, "QEV01140"},
    {1141, "QEV01141"},    {1142, "QEV01142"},    {1143, "QEV01143"},    {1144, "QEV01144"},
    {1145, "QEV01145"},    {1146, "QEV01146"},    {1147, "QEV01147"},    {1148, "QEV01148"},
    {1149, "QEV01149"},    {1153, "QEV01153"},    {1155, "QEV01155"},    {1168, "KOI8-U"},
    {1200, "UTF-16BE"},    {13488, "UTF-16BE"},   {17584, "UTF-16BE"},   {1202, "UTF-16LE"},
    {13490, "UTF-16LE"},   {17586, "UTF-16LE"},   {1204, "UTF-16"},      {1208, "UTF-8"},
    {1232, "UTF-32BE"},    {1234, "UTF-32LE"},    {1236, "UTF-32"},      {1250, "windows-1250"},
    {5346, "windows-1250"}, {1251, "windows-1251"}, {5347, "windows-1251"}, {1252, "windows-1252"},
    {5348, "windows-1252"}, {1253, "windows-1253"}, {5349, "windows-1253"}, {1254, "windows-1254"},
    {5350, "windows-1254"}, {1255, "windows-1255"}, {5351, "windows-1255"}, {62223, "windows-1255"},
    {62237, "windows-1255"}, {62239, "windows-1255"}, {62244, "windows-1255"}, {1256, "windows-1256"},
    {5352, "windows-1256"}, {62228, "windows-1256"}, {1257, "windows-1257"}, {5353, "windows-1257"},
    {1258, "windows-1258"}, {5354, "windows-1258"}, {1275, "MACINTOSH"},  {1363, "KSC_5601"},
    {1381, "GB2312"},      {1383, "GB2312"},      {1392, "GB18030"},     {5488, "GB18030"},
    {62210, "ISO-8859-8"}, {62215, "ISO-8859-8"}, {62222, "ISO-8859-8"}, {62232, "ISO-8859-8"},
};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and the caller must
// not free it.
const char* xmlCharsetName(std::uint16_t ccsid) {
  for (const NameRow& row : kNames) {
    // The first match wins, so a second row for the same CCSID would have no effect.
    if (row.ccsid == ccsid) return row.name;
  }
  return nullptr;
}
