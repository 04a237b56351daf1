#include "platform/iconv_names.hpp"

#include <cerrno>

namespace tqz::platform {

namespace {

struct Replacement {
  unsigned long ccsid;
  const char* name;
};

// Keyed by CCSID, not by name: the table uses one name ("QEV930", "QEV939")
// for several CCSIDs that are different code pages.
constexpr Replacement kReplacements[] = {
    {37, "IBM037"},     {38, "IBM038"},     {256, "IBM256"},    {273, "IBM273"},
    {274, "IBM274"},    {275, "IBM275"},    {277, "IBM277"},    {278, "IBM278"},
    {280, "IBM280"},    {281, "IBM281"},    {284, "IBM284"},    {285, "IBM285"},
    {290, "IBM290"},    {297, "IBM297"},    {420, "IBM420"},    {423, "IBM423"},
    {424, "IBM424"},    {437, "IBM437"},    {500, "IBM500"},    {850, "IBM850"},
    {851, "IBM851"},    {852, "IBM852"},    {855, "IBM855"},    {857, "IBM857"},
    {860, "IBM860"},    {861, "IBM861"},    {862, "IBM862"},    {863, "IBM863"},
    {864, "IBM864"},    {865, "IBM865"},    {866, "IBM866"},    {868, "IBM868"},
    {869, "IBM869"},    {870, "IBM870"},    {871, "IBM871"},    {875, "IBM875"},
    {880, "IBM880"},    {891, "IBM891"},    {903, "IBM903"},    {904, "IBM904"},
    {905, "IBM905"},    {915, "ISO-8859-5"}, {918, "IBM918"},   {920, "ISO-8859-9"},
    {923, "ISO-8859-15"}, {932, "IBM932"},  {1004, "IBM1004"},  {1025, "IBM1025"},
    {1026, "IBM1026"},  {1140, "IBM1140"},  {1141, "IBM1141"},  {1142, "IBM1142"},
    {1143, "IBM1143"},  {1144, "IBM1144"},  {1145, "IBM1145"},  {1146, "IBM1146"},
    {1147, "IBM1147"},  {1148, "IBM1148"},  {1149, "IBM1149"},  {1388, "IBM1388"},
    {1399, "IBM1399"},  {5026, "IBM930"},   {5029, "IBM933"},   {5031, "IBM935"},
    {5033, "IBM937"},   {5035, "IBM939"},
};

}  // namespace

const char* glibcCharsetName(unsigned long ccsid) {
  for (const auto& r : kReplacements)
    if (r.ccsid == ccsid) return r.name;
  return nullptr;
}

iconv_t openIconv(const char* toName, unsigned long toCcsid, const char* fromName, unsigned long fromCcsid) {
  iconv_t cd = iconv_open(toName, fromName);
  if (cd != reinterpret_cast<iconv_t>(-1) || errno != EINVAL) return cd;
  const char* to = glibcCharsetName(toCcsid);
  const char* from = glibcCharsetName(fromCcsid);
  if (to == nullptr && from == nullptr) return cd;
  cd = iconv_open(to ? to : toName, from ? from : fromName);
  if (cd != reinterpret_cast<iconv_t>(-1) || errno != EINVAL) return cd;
  // Only one side may need its replacement.
  if (to && from) {
    cd = iconv_open(to, fromName);
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open(toName, from);
  }
  return cd;
}

}  // namespace tqz::platform
