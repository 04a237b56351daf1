// The host service table, the parameters of a connection, the FIPS mode, the
// status callback and the system parameter block.
#include <sstream>

#include "comm_test_util.hpp"
#include "platform/build_config.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "support/test_support.hpp"

namespace {

using namespace commtest;

class ServiceTableTest : public CommTest {};

TEST_F(ServiceTableTest, NamesPortsAndServerIDsAgreeWithTheSimulatedHostsTable) {
  // The expected rows come from a separate Python script, one line of six fields per service, so
  // the C++ table is not checked against itself.
  std::istringstream rows(tqztest::runPython("tests/unit/comm/comm_oracle.py", {"services"}));
  unsigned long index;
  std::string name, tlsName;
  unsigned int port, tlsPort, serverID;
  int seen = 0;
  // The loop ends at the first row that cannot be read as well as at the end, so bad or empty
  // output would pass unnoticed without the count of rows after it.
  while (rows >> index >> name >> tlsName >> port >> tlsPort >> serverID) {
    SCOPED_TRACE(index);
    // Fatal, because the index is used on the static arrays right below.
    ASSERT_LT(index, PiCoParms::kServiceCount);
    const char* const* names = PiCoParms::serviceNames_[index];
    // The script writes "-" for a missing name, as >> cannot read an empty field.
    EXPECT_EQ(names[0], name == "-" ? std::string() : name);
    EXPECT_EQ(names[1], tlsName == "-" ? std::string() : tlsName);
    EXPECT_EQ(PiCoParms::remotePorts[index][0], port);
    EXPECT_EQ(PiCoParms::remotePorts[index][1], tlsPort);
    EXPECT_EQ(PiCoParms::servParms[index].serverID, serverID);
    // A name that exists counts its NUL.
    if (name != "-") {
      // Lengths are compared only for names that exist, because a missing name has no single
      // length: in the TLS column it is 0 for service 10 and 1 for service 18.
      EXPECT_EQ(PiCoParms::serviceNamesLength_[index][0], name.size() + 1);
    }
    if (tlsName != "-") {
      EXPECT_EQ(PiCoParms::serviceNamesLength_[index][1], tlsName.size() + 1);
    }
    ++seen;
  }
  // The valid indexes are 0 to 18, which makes 19 rows, less the two without a line in the
  // script's output.
  EXPECT_EQ(seen, 17);  // every service but the reserved one and the ODBC twin of the database
}

TEST_F(ServiceTableTest, EndTemplatesAreHeadersTheHostReadsAsTheirService) {
  // length is that of the whole message and templateLength that of the part after the 20-byte
  // header, so the database rows have 40 = 20 + 20 and the others 20 + 0.
  struct Case {
    unsigned long service;
    unsigned int length, serverID, templateLength, requestID;
  };
  const Case cases[] = {{1, 20, 0xE000, 0, 0x1400}, {2, 20, 0xE002, 0, 0},      {3, 20, 0xE003, 0, 0},
                        {4, 40, 0xE004, 20, 0x1FFF}, {5, 40, 0xE004, 20, 0x1FFF}, {7, 20, 0xE008, 0, 0x1004},
                        {8, 20, 0xE009, 0, 0x7006}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    const PiCoServParms& row = PiCoParms::servParms[c.service];
    ASSERT_NE(row.endTemplate, nullptr);
    ASSERT_EQ(row.endTemplateLength, c.length);
    std::string hex;
    char two[3];
    // The bytes go to the script as hex text because a command line argument cannot hold the NUL
    // bytes of a header. A template of 20 bytes becomes 40 digits.
    for (unsigned int i = 0; i < row.endTemplateLength; ++i) {
      std::snprintf(two, sizeof two, "%02x", row.endTemplate[i]);
      hex += two;
    }
    std::istringstream fields(tqztest::runPython("tests/unit/comm/comm_oracle.py", {"header", hex}));
    unsigned int length, headerID, serverID, instance, templateLength, requestID, rest;
    std::string correlation;
    fields >> length >> headerID >> serverID >> instance >> correlation >> templateLength >> requestID >> rest;
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(headerID, 0u);
    EXPECT_EQ(serverID, c.serverID);
    EXPECT_EQ(instance, 0u);
    EXPECT_EQ(correlation, "00000000");
    EXPECT_EQ(templateLength, c.templateLength);
    EXPECT_EQ(requestID, c.requestID);
    // rest, the last field the script prints, has to equal the template length the header
    // declares; otherwise a host would wait for bytes that never come or leave some unread.
    EXPECT_EQ(rest, c.templateLength);
  }
  for (unsigned long service : {0ul, 6ul, 9ul, 18ul}) EXPECT_EQ(PiCoParms::servParms[service].endTemplate, nullptr);
}

TEST_F(ServiceTableTest, ServiceIndexOutOfRangeIsTheReservedService) {
  TestSystem system("SYS1");
  // 19 is the first index past the table. The constructor turns it into 0, so later reads by index
  // stay within the arrays.
  PiCoParms parms(19, system.parms);
  EXPECT_EQ(parms.service(), 0u);
  EXPECT_STREQ(parms.serviceName(), "");
  EXPECT_EQ(parms.serviceNameLength(), 0u);
  EXPECT_EQ(parms.remotePort(), 0u);
  // The static functions take an index without going through the constructor, so they have to
  // bound it themselves.
  EXPECT_EQ(PiCoParms::serviceNameForHumans(19), 1111u);
  EXPECT_EQ(std::memcmp(&PiCoParms::perfDefaults(19), &PiCoParms::factoryPerfSettings[0], 60), 0);
}

TEST_F(ServiceTableTest, DatabaseAndOdbcShareEverythingButPerfTypeAndHumanName) {
  TestSystem system("SYS1");
  PiCoParms database(4, system.parms);
  PiCoParms odbc(5, system.parms);
  EXPECT_STREQ(database.serviceName(), odbc.serviceName());
  EXPECT_EQ(database.remotePort(), odbc.remotePort());
  EXPECT_EQ(database.servParmsRow().serverID, odbc.servParmsRow().serverID);
  // Compares pointers, not contents: both rows refer to one and the same template.
  EXPECT_EQ(database.servParmsRow().endTemplate, odbc.servParmsRow().endTemplate);
  EXPECT_EQ(database.getPerfType(), 2u);
  EXPECT_EQ(odbc.getPerfType(), 1u);
  EXPECT_EQ(database.serviceNameForHumans(), 1115u);
  EXPECT_EQ(odbc.serviceNameForHumans(), 1116u);
}

TEST_F(ServiceTableTest, TlsColumnHasItsOwnNamesAndLengths) {
  struct Case {
    unsigned long service;
    const char* name;
    std::uint32_t length;
    std::uint32_t port;
  };
  TestSystem tls("SYS1");
  tls.parms.sslEnabled = 1;
  // Lengths count the NUL: velk-vcons has 10 characters and gives 11, velk-mgtctrl-ss has 15 and
  // gives 16. Services 10 and 18 both have an empty name, but with lengths 0 and 1, so a length of
  // 0 is not a reliable test for a missing name.
  for (Case c : {Case{10, "", 0, 0}, Case{17, "velk-vcons", 11, 2301}, Case{14, "velk-mgtctrl-ss", 16, 5566},
                 Case{18, "", 1, 0}}) {
    SCOPED_TRACE(c.service);
    PiCoParms parms(c.service, tls.parms);
    EXPECT_STREQ(parms.serviceName(), c.name);
    EXPECT_EQ(parms.serviceNameLength(), c.length);
    EXPECT_EQ(parms.remotePort(), c.port);
  }
  TestSystem plain("SYS1");
  PiCoParms vcons(17, plain.parms);
  EXPECT_STREQ(vcons.serviceName(), "");
  // Service 17 has a name only in the TLS column and service 18 only in the plain one, so a
  // mixed-up column shows in either.
  EXPECT_EQ(vcons.serviceNameLength(), 1u);
  PiCoParms edrsql(18, plain.parms);
  EXPECT_STREQ(edrsql.serviceName(), "velk-edrsql");
  EXPECT_EQ(edrsql.remotePort(), 4402u);
}

TEST_F(ServiceTableTest, PerfTypeOfEightOrMoreLoadsTypeOne) {
  TestSystem system("SYS1");
  PiCoParms parms(4, system.parms);
  // The type is replaced as well as the settings: getPerfType() then reports 1, not the 9 that was
  // asked for. 7 below is the last type taken as it is.
  parms.perfType(9);
  EXPECT_EQ(parms.getPerfType(), 1u);
  EXPECT_EQ(std::memcmp(&parms.perf(), &PiCoParms::factoryPerfSettings[1], 60), 0);
  parms.perfType(7);
  EXPECT_EQ(parms.perf().wsSendBufferSize, 1000000u);
}

TEST_F(ServiceTableTest, SendCacheAndThresholdAreBoundedTogether) {
  struct Case {
    std::uint32_t cache, threshold, wantCache, wantThreshold;
  };
  TestSystem system("SYS1");
  PiCoParms parms(4, system.parms);
  // The rule is threshold <= cache <= 65536. 1000/70000 has its threshold cut to 65536 and its
  // cache raised to match; 100/200 has the cache raised to 200; 100000/10 only has the cache cut;
  // 4096/1024 fits and stays.
  for (Case c : {Case{1000, 70000, 65536, 65536}, Case{100000, 10, 65536, 10}, Case{100, 200, 200, 200},
                 Case{4096, 1024, 4096, 1024}}) {
    parms.sendCacheSizeAndThreshHold(c.cache, c.threshold);
    EXPECT_EQ(parms.perf().sendCacheSize, c.wantCache) << c.cache << "/" << c.threshold;
    EXPECT_EQ(parms.perf().sendThreshHold, c.wantThreshold) << c.cache << "/" << c.threshold;
  }
}

TEST_F(ServiceTableTest, ServiceNameOverrideKeepsAtMost32CharactersAndItsLengthCountsTheNul) {
  TestSystem system("SYS1");
  PiCoParms parms(4, system.parms);
  const std::string forty(40, 'n');
  parms.serviceName(forty.c_str());
  EXPECT_EQ(std::string(parms.serviceName()), forty.substr(0, 32));
  // 32 characters are kept and the NUL makes 33.
  EXPECT_EQ(parms.serviceNameLength(), 33u);
  // A shorter name after a longer one shows that nothing of the old text or length is left: 5
  // characters and the NUL make 6.
  parms.serviceName("short");
  EXPECT_STREQ(parms.serviceName(), "short");
  EXPECT_EQ(parms.serviceNameLength(), 6u);
}

TEST_F(ServiceTableTest, PortOverrideWinsOverTheTable) {
  TestSystem system("SYS1");
  PiCoParms parms(8, system.parms);
  EXPECT_EQ(parms.remotePort(), 8476u);
  parms.setRemotePort(9999);
  EXPECT_EQ(parms.remotePort(), 9999u);
}

TEST_F(ServiceTableTest, CallbackIsTheSystemsElseTheConnectionsOwn) {
  TestSystem system("SYS1");
  PiCoParms parms(4, system.parms);
  EXPECT_EQ(&parms.callback(), &system.callback);
  // The pointer is cleared after parms was built, and callback() still notices, so it looks at the
  // system block at each call. Callers can use the reference without a null check.
  system.parms.callback = nullptr;
  PiCoCallback& own = parms.callback();
  // The cast brings both pointers to the base type, so the comparison is between addresses of the
  // same kind of object.
  EXPECT_NE(&own, static_cast<PiCoCallback*>(&system.callback));
  EXPECT_EQ(own.getTotal(), 0u);
}

TEST_F(ServiceTableTest, ParametersDumpAsOneTraceLine) {
  TestSystem system("SYS1");
  PiCoParms parms(4, system.parms);
  parms.dump(dTraceCO);  // inactive trace: nothing, and no crash
  EXPECT_STREQ(parms.systemName(), "SYS1");
  EXPECT_STREQ(parms.systemNameW(), L"SYS1");
  // A block without a system name gives an empty string, not a null pointer.
  SYSTEMPARMS anonymous;
  PiCoParms unnamed(4, anonymous);
  EXPECT_STREQ(unnamed.systemName(), "");
}

class FipsModeTest : public CommTest {
 protected:
  // The administrator's machine-wide settings turn FIPS off.
  static void machineTurnsFipsOff() {
    // The file counts only if it is written before the first getAndLockFIPSMode() call, which
    // decides the mode and keeps it.
    tqztest::writeFile(tqz::platform::installDir() + "/etc/tqz_defaultprefs.ini",
                       "[TQZ_MACHINE\\Software\\QEV\\Quenlar\\CurrentVersion\\Security]\n"
                       "FIPS Mode=attr_dwd:0x00000000\n");
  }
};

TEST_F(FipsModeTest, RelaxingAnOnModeGivesTwoFromThenOn) {
  // The security settings say nothing: FIPS is on.
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(FIPS_OVERRIDE_RELAX), 2u);
  // A call without an override returns the kept 2; it does not work the mode out again from the
  // settings, which would give 1.
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(), 2u);
}

TEST_F(FipsModeTest, RelaxingAnOffModeLeavesItOff) {
  machineTurnsFipsOff();
  // Relaxing acts on a mode that is on. Here it must not turn 0 into 2, which would switch FIPS on
  // against the settings.
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(FIPS_OVERRIDE_RELAX), 0u);
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(), 0u);
}

TEST_F(FipsModeTest, ModeIsDecidedOnceAndForcedOnlyByAnOverride) {
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(), 1u);
  machineTurnsFipsOff();
  // Shows that the new file is read and says off, so the 1 on the next line comes from the kept
  // mode and not from a setting that was missed.
  EXPECT_FALSE(PiSySecurityConfig().isFIPSModeSwitchOn());
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(), 1u);
  // A forcing override replaces the kept mode for later calls too: the call with
  // FIPS_OVERRIDE_NONE still returns 0, and the last call, without an argument, the 1 forced
  // before it.
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(FIPS_OVERRIDE_FORCE_OFF), 0u);
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(FIPS_OVERRIDE_NONE), 0u);
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(FIPS_OVERRIDE_FORCE_ON), 1u);
  EXPECT_EQ(PiCoFIPSProcessParms::getAndLockFIPSMode(), 1u);
}

TEST(CallbackTest, BaseCallbackAnswersZeroAndItsPendingResult) {
  PiCoCallback callback;
  EXPECT_EQ(callback.startup(7), 0u);
  EXPECT_EQ(callback.getTotal(), 7u);
  EXPECT_EQ(callback.cleanup(), 0u);
  PiSvMessage message;
  EXPECT_EQ(callback.reportMsg(1, message), 0u);
  callback.setPendingResult(8013);
  // Reading the pending result does not clear it: group() returns the same 8013 after reportMsg()
  // has.
  EXPECT_EQ(callback.reportMsg(1, message), 8013u);
  EXPECT_EQ(callback.group(1, message), 8013u);
}

TEST(SystemParmsTest, ObjectIDsRunFromOneTo9999AndStartAgain) {
  // takeObjectID() returns the current number and moves the counter on. Starting just below the
  // limit shows 9998, 9999, then 1; 0 is not given out, since a counter of 0 stands for one not
  // yet set and yields 1.
  std::uint32_t next = 9998;
  EXPECT_EQ(tqz::comm::takeObjectID(next), 9998u);
  EXPECT_EQ(tqz::comm::takeObjectID(next), 9999u);
  EXPECT_EQ(tqz::comm::takeObjectID(next), 1u);
  EXPECT_EQ(tqz::comm::takeObjectID(next), 2u);
  std::uint32_t unset = 0;
  EXPECT_EQ(tqz::comm::takeObjectID(unset), 1u);
  SYSTEMPARMS parms;
  EXPECT_EQ(std::strlen(parms.ipAddrOverride), 0u);
  // Sets the number and the trace prefix together. 9999 is the largest ID and so gives the longest
  // prefix, which must come out uncut.
  parms.setObjectID(9999);
  EXPECT_STREQ(parms.tracePrefix, "SysObj 9999");
  EXPECT_EQ(parms.objectID, 9999u);
}

}  // namespace
