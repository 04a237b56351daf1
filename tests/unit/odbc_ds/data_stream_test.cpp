// The data-stream layer: compression of requests and replies, the reply
// walk, the result mappings, malformed replies, exclusive access across
// threads and an allocation failure, against the simulated host and on bytes.
#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "base/util/byte_order.hpp"
#include "ds_fixture.hpp"
#include "odbc_entry.hpp"
#include "odbcmsgids.hpp"
#include "odbcsa.hpp"
#include "tqzbb.h"

namespace dstest {
namespace {

using tqztest::HostSim;
using Bytes = std::vector<unsigned char>;

// A request of `length` bytes in all: header, template, one parameter.
Bytes request(std::size_t length, const std::function<unsigned char(std::size_t)>& fill) {
  // Sets the length fields a request carries: 20 for the template at 16, and LL at 40, which
  // covers the whole parameter area with its own 6-byte head. For 1,024 bytes LL is 984. The
  // length must be at least 46, or the head is written past the vector.
  Bytes r(length, 0);
  tqz::base::putU16BE(r.data() + 16, 20);
  tqz::base::putU32BE(r.data() + 40, static_cast<std::uint32_t>(length - 40));
  tqz::base::putU16BE(r.data() + 44, 0x380E);
  // The filler gets the offset in the request, not in the parameter body, so its first call is
  // with 46.
  for (std::size_t i = 46; i < length; ++i) r[i] = fill(i);
  return r;
}

Bytes randomBytes(std::size_t n, unsigned seed, bool withoutEscape) {
  // A fixed seed makes mt19937 give the same bytes on each run, so the compressed sizes the tests
  // rely on do not vary.
  std::mt19937 gen(seed);
  Bytes out(n);
  for (auto& b : out) {
    do {
      // Keeps the low eight bits of the draw and draws again on the RLE escape 0x1B when asked. An
      // escape among the literals would take two bytes in the compressed form and upset an exact
      // size count.
      b = static_cast<unsigned char>(gen());
    } while (withoutEscape && b == 0x1B);
  }
  return out;
}

TEST(Compression, OnlyRequestsFromAKilobyteThatSaveAFifthAreCompressed) {
  std::unique_ptr<unsigned char[]> out;
  std::size_t length = 0;
  // 1,023 bytes stay as they are, however well they would compress.
  Bytes small = request(1023, [](std::size_t) { return 0; });
  EXPECT_EQ(odbcds::compressRequest(small.data(), small.size(), out, length), 111u);
  // 1,024 zeros: one parameter 0x3832, LL n + 10, flagged, the count kept.
  Bytes zeros = request(1024, [](std::size_t) { return 0; });
  // Puts a known value into the count field at 38, so the check below shows that packing the
  // parameters into one leaves the field alone.
  tqz::base::putU16BE(zeros.data() + 38, 1);
  ASSERT_EQ(odbcds::compressRequest(zeros.data(), zeros.size(), out, length), 0u);
  // The compressed request is 40 bytes of header and template, then LL, code point, the expanded
  // length U at 46 and the packed bytes from 50. So LL is n + 10 and the whole length n + 50.
  const std::uint32_t ll = tqz::base::getU32BE(out.get() + 40);
  EXPECT_EQ(length, ll + 40u);
  EXPECT_EQ(tqz::base::getU16BE(out.get() + 44), 0x3832);
  EXPECT_EQ(tqz::base::getU32BE(out.get() + 46), 984u);
  EXPECT_EQ(out[21] & 0x08, 0x08);
  EXPECT_EQ(tqz::base::getU16BE(out.get() + 38), 1);
  Bytes back(984);
  // Both lengths go in and out by pointer: cap enters as the room in the buffer and is read
  // afterwards as the count of bytes produced. The packed size is LL less the 10 bytes in front of
  // it.
  std::uint32_t in = ll - 10, cap = 984, needed = 0;
  EXPECT_EQ(tqzBB_DecompressRLE(out.get() + 50, &in, back.data(), &cap, &needed, 0x1B), 0u);
  // The compressed area starts at 40, so the original parameter's LL and code point come back too,
  // not just its data.
  EXPECT_EQ(Bytes(back.begin(), back.begin() + cap), Bytes(zeros.begin() + 40, zeros.end()));
  // 1,024 random bytes do not shrink.
  Bytes noise = randomBytes(1024, 7, false);
  Bytes random = request(1024, [&](std::size_t i) { return noise[i]; });
  EXPECT_EQ(odbcds::compressRequest(random.data(), random.size(), out, length), 111u);

  // A compressed form of exactly four fifths of the parameter area is kept,
  // one byte more is not: 794 literals, a run of 206 zeros, one literal
  // compress to 800 bytes for an area of 1,001 (limit 800).
  Bytes literals = randomBytes(794, 11, true);
  // Builds the two requests on either side of the limit. The area starts at 40 and its first six
  // bytes are random, so there is no valid parameter head here; the sizes are what counts.
  auto exact = [&](bool withEscape) {
    Bytes area(literals);
    if (withEscape) area[100] = 0x1B;  // an escape byte takes two
    // 206 zeros pack into five bytes: the escape, the repeated byte pair and a two-byte count of
    // pairs, here 103.
    area.insert(area.end(), 206, 0);
    area.push_back(0x41);
    Bytes r(40 + area.size(), 0);
    std::copy(area.begin(), area.end(), r.begin() + 40);
    return r;
  };
  Bytes fits = exact(false);
  ASSERT_EQ(fits.size(), 1041u);
  ASSERT_EQ(odbcds::compressRequest(fits.data(), fits.size(), out, length), 0u);
  // 794 literals + 5 for the run + 1 closing literal = 800, and 800 is four fifths of 1,001
  // rounded down. In the second request the escape byte costs one more, which gives 801.
  EXPECT_EQ(length - 50, 800u);
  Bytes over = exact(true);
  EXPECT_EQ(odbcds::compressRequest(over.data(), over.size(), out, length), 111u);
}

class DataStream : public DsTest {};

TEST_F(DataStream, TheHostSeesCompressedRequestsOnlyWhenTheyPay) {
  connect();
  // The bitmap shows two bits in its second byte: 0x04 is set when compression is on for the
  // connection, even if this request goes plain, and 0x08 when the request itself is compressed.
  struct Case {
    const char* name;
    std::size_t dataLength;  // request = 40 + 6 + dataLength
    bool random;
    std::uint8_t compression;
    bool compressed;
    const char* bitmap;
  } cases[] = {
      {"1,023 bytes", 1023 - 46, false, 1, false, "80040000"},
      {"1,024 zeros", 1024 - 46, false, 1, true, "800c0000"},
      {"1,024 random bytes", 1024 - 46, true, 1, false, "80040000"},
      {"compression off", 4000, false, 0, false, "80000000"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    conn().compression = k.compression;
    Bytes data = k.random ? randomBytes(k.dataLength, 3, false) : Bytes(k.dataLength, 0);
    ParameterPointers pp;
    // The cases share one connection and one event log, so a case is judged by the line it adds
    // and not by the total.
    const std::size_t before = events("db_request", kPlainRequest).size();
    ASSERT_EQ(plainExchange(conn(), pp, data), 0u);
    auto lines = events("db_request", kPlainRequest);
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(HostSim::text(lines.back(), "bitmap"), k.bitmap);
    // Accepts the flag as a quoted string or as a bare JSON true in the raw line.
    EXPECT_EQ(HostSim::text(lines.back(), "compressed") == "true" || lines.back().find("\"compressed\": true") !=
                                                                          std::string::npos,
              k.compressed);
    // The expanded length is the parameter area before compression, the data plus its 6-byte head,
    // and it is the same whether or not the request was packed.
    EXPECT_EQ(HostSim::number(lines.back(), "expanded_length"), static_cast<long long>(data.size() + 6));
  }
  auto compressed = host.events("db_compressed");
  // Of the four cases just the 1,024 zeros are compressed: 978 data bytes + 6 = 984.
  ASSERT_EQ(compressed.size(), 1u);
  EXPECT_EQ(HostSim::number(compressed[0], "expanded_length"), 984);
}

TEST_F(DataStream, CompressedRepliesRoundTrip) {
  connect();
  database(R"("echo": true)");
  Bytes data(6000);
  // Blocks of 700 bytes alternate between changing letters and a run of 0x40, so the data holds
  // both literals and long runs. Four of the blocks are runs, 2,800 of the 6,000 bytes, enough to
  // make compression pay.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = (i / 700) % 2 ? 0x40 : static_cast<unsigned char>('A' + i % 26);
  ParameterPointers pp;
  ASSERT_EQ(plainExchange(conn(), pp, data), 0u);
  auto packed = host.waitForEvents("db_reply_compressed", 1);
  ASSERT_EQ(packed.size(), 1u);
  EXPECT_EQ(HostSim::number(packed[0], "expanded_length"), static_cast<long long>(data.size() + 6));
  ASSERT_NE(pp.resultData, nullptr);
  ASSERT_EQ(ParameterPointers::ll(pp.resultData), data.size() + 6);
  EXPECT_EQ(Bytes(pp.resultData + 6, pp.resultData + 6 + data.size()), data);
  // The reply length is that of the expanded reply, 40 + 6,006 = 6,046, and not the shorter one
  // that came over the link.
  EXPECT_EQ(pp.replyLength, 40 + data.size() + 6);
  // Below the host's threshold the reply comes plain.
  const std::size_t before = host.events("db_reply_compressed").size();
  Bytes few(500, 0);
  ASSERT_EQ(plainExchange(conn(), pp, few), 0u);
  EXPECT_EQ(host.events("db_reply_compressed").size(), before);
  ASSERT_NE(pp.resultData, nullptr);
  EXPECT_EQ(ParameterPointers::ll(pp.resultData), 506u);
}

// ---- the reply walk, on bytes

Bytes reply(std::uint16_t cls, std::int32_t rc, const Bytes& params = Bytes()) {
  // Builds a reply with the error class at 34, the return code at 36 and parameters from 40. The
  // code goes through an unsigned cast, so -952 is stored as 0xFFFFFC48 and must be read back as
  // signed.
  Bytes r(40 + params.size(), 0);
  tqz::base::putU16BE(r.data() + 34, cls);
  tqz::base::putU32BE(r.data() + 36, static_cast<std::uint32_t>(rc));
  std::copy(params.begin(), params.end(), r.begin() + 40);
  const std::uint32_t total = static_cast<std::uint32_t>(r.size());
  std::memcpy(r.data(), &total, 4);  // host order, as the queue delivers it
  return r;
}

Bytes param(std::uint32_t ll, std::uint16_t cp, std::size_t bodyLength) {
  // LL is taken as given and not derived from bodyLength, so a test can make the two disagree: LL
  // 30 with a body of 4 claims 30 bytes where 10 exist.
  Bytes p(6 + bodyLength, 0x40);
  tqz::base::putU32BE(p.data(), ll);
  tqz::base::putU16BE(p.data() + 4, cp);
  return p;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class ReplyWalk : public DsTest {
 protected:
  // Hands the bytes to the parser as if they had just been received. One ParameterPointers may
  // serve several parses, so the previous reply is released first, and old error records are
  // cleared so that they cannot be taken for new ones.
  unsigned int parse(const Bytes& bytes, ParameterPointers& pp) {
    pp.freeServerDataStream();
    // The buffer has exactly the size of the reply and pp owns it. The parameter pointers point
    // into it, so they are valid no longer than this reply is held.
    pp.reply.reset(new unsigned char[bytes.size()]);
    std::memcpy(pp.reply.get(), bytes.data(), bytes.size());
    pp.replyLength = static_cast<std::uint32_t>(bytes.size());
    conn().errList.yesclear();
    return conn().parseDataStream(pp);
  }
};

TEST_F(ReplyWalk, RecordsClassReturnCodeAndTheLastOfEachParameter) {
  ParameterPointers pp;
  // 40 bytes: class and return code only.
  ASSERT_EQ(parse(reply(2, 5), pp), 0u);
  // The parser returns 0 even for class 2 with code 5: it records the pair in pp and in the error
  // list, and turning them into a result is left to issueDataStream.
  EXPECT_EQ(pp.errorClass, 2u);
  EXPECT_EQ(pp.returnCode, 5);
  EXPECT_EQ(conn().errList.hostCodes.errorClass, 2u);
  EXPECT_EQ(conn().errList.hostCodes.returnCode, 5);
  EXPECT_EQ(pp.messageID, nullptr);
  // An LL below 7 is skipped, yet the walk goes on behind it.
  ASSERT_EQ(parse(reply(0, 0, cat({param(6, 0x3801, 0), param(7, 0x3802, 1)})), pp), 0u);
  EXPECT_EQ(pp.messageID, nullptr);
  ASSERT_NE(pp.firstLevelText, nullptr);
  // The first parameter fills 40 to 45, being nothing but a head, so the next one starts at 46. LL
  // 7 is the smallest that carries a body.
  EXPECT_EQ(pp.firstLevelText, pp.reply.get() + 46);
  // Two data formats: the later one.
  ASSERT_EQ(parse(reply(0, 0, cat({param(10, 0x380C, 4), param(12, 0x3812, 6)})), pp), 0u);
  // The first format takes 10 bytes from 40, so the later one is at 50. Both code points fill the
  // same pointer.
  EXPECT_EQ(pp.dataFormat, pp.reply.get() + 50);
  // Result data by either code point; code points outside the range are ignored.
  ASSERT_EQ(parse(reply(0, 0, cat({param(8, 0x380F, 2), param(9, 0x3815, 3), param(8, 0x3807, 2)})), pp), 0u);
  // Result data stays at 40: 0x3815 behind it does not replace it. The walk still steps over its 9
  // bytes, which puts the SQLCA at 40 + 8 + 9 = 57.
  EXPECT_EQ(pp.resultData, pp.reply.get() + 40);
  EXPECT_EQ(pp.sqlca, pp.reply.get() + 57);
}

TEST_F(ReplyWalk, ACancelledOperationIsHY008) {
  ParameterPointers pp;
  // Unlike other negative codes, -952 is turned into an error by the parser itself.
  EXPECT_EQ(parse(reply(1, -952), pp), 30071u);
  auto d = records(conn().errList);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].state, "HY008");
}

TEST_F(ReplyWalk, ABrokenReplyIs30187AndLeavesTheConnectionUnusable) {
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"under 40 bytes", [] {
         // Cut after building, so the length in the first four bytes still says 40 while 30 bytes
         // are handed over.
         Bytes r = reply(0, 0);
         r.resize(30);
         return r;
       }()},
      {"LL 0", reply(0, 0, param(0, 0x3801, 4))},
      {"LL 5", reply(0, 0, param(5, 0x3801, 4))},
      {"LL past the end", reply(0, 0, param(30, 0x3801, 4))},
      {"five bytes left", reply(0, 0, cat({param(8, 0x3801, 2), Bytes(5, 0)}))},
      {"compressed, U huge", [] {
         Bytes r = reply(0, 0, cat({param(15, 0x3832, 9)}));
         // The top bit of byte 24 marks the reply as compressed. Without it the 0x3832 parameter
         // would not be expanded and U would not be put to the test.
         r[24] = 0x80;
         tqz::base::putU32BE(r.data() + 46, 0x7FFFFFF0);
         // The run repeats a byte pair 0xFFFF times, 131,070 bytes in all, far below the U of
         // 0x7FFFFFF0. A reply must not be able to ask for about 2 GB on the strength of U alone.
         r[50] = 0x1B; r[51] = 0x41; r[52] = 0x41; r[53] = 0xFF; r[54] = 0xFF;
         return r;
       }()},
      {"compressed, U one more than given", [] {
         Bytes r = reply(0, 0, cat({param(15, 0x3832, 9)}));
         r[24] = 0x80;
         // The run stands for ten pairs, 20 bytes, so a U of 21 is one too many. The bytes
         // produced must match U exactly; staying below it is not enough.
         tqz::base::putU32BE(r.data() + 46, 21);
         r[50] = 0x1B; r[51] = 0x41; r[52] = 0x41; r[53] = 0x00; r[54] = 0x0A;
         return r;
       }()},
      {"compressed, wrong code point", [] {
         // The reply is flagged as compressed but its parameter is not 0x3832, so there is no U to
         // read at 46.
         Bytes r = reply(0, 0, cat({param(15, 0x3801, 9)}));
         r[24] = 0x80;
         return r;
       }()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A broken reply marks the connection as closed, so the flag is set again for each case;
    // otherwise the last check would pass on the result of the case before.
    conn().connected = 1;
    ParameterPointers pp;
    EXPECT_EQ(parse(k.bytes, pp), 30187u);
    auto d = records(conn().errList);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].native, 30187);
    // The driver dropped the link after it: 08S01, and the text says so.
    EXPECT_EQ(d[0].state, "08S01");
    EXPECT_NE(d[0].text.find("The driver closed the connection"), std::string::npos) << d[0].text;
    EXPECT_FALSE(conn().isConnected());
  }
  // A well-formed compressed reply: U exactly what the bytes give.
  Bytes r = reply(0, 0, cat({param(15, 0x3832, 9)}));
  r[24] = 0x80;
  tqz::base::putU32BE(r.data() + 46, 20);
  // Six literal bytes form the inner parameter's head, then comes a run of the pair 41 41. Its
  // count of 7 is written behind it below: 6 + 7 * 2 = 20, which is U.
  const unsigned char run[] = {0x00, 0x00, 0x00, 0x14, 0x38, 0x0E, 0x1B, 0x41, 0x41};
  // 20 bytes: the parameter head (LL 20, CP 0x380E) and 14 bytes of "A".
  r.resize(50 + sizeof run + 2);
  std::memcpy(r.data() + 50, run, sizeof run);
  r[r.size() - 2] = 0x00;
  r[r.size() - 1] = 0x07;
  // Resizing changed the size, so LL and the total length are written anew: 61 bytes in all, LL
  // 21.
  tqz::base::putU32BE(r.data() + 40, static_cast<std::uint32_t>(r.size() - 40));
  const std::uint32_t total = static_cast<std::uint32_t>(r.size());
  std::memcpy(r.data(), &total, 4);
  ParameterPointers pp;
  conn().connected = 1;
  ASSERT_EQ(parse(r, pp), 0u) << (conn().errList.count() ? conn().errList.record(1)->text : "");
  // The reply now holds the expanded form, 40 + 20 bytes, and the result pointer refers to that
  // form.
  EXPECT_EQ(pp.replyLength, 60u);
  ASSERT_NE(pp.resultData, nullptr);
  EXPECT_EQ(ParameterPointers::ll(pp.resultData), 20u);
  EXPECT_EQ(pp.resultData[19], 'A');
}

// ---- result mappings against the host

TEST_F(DataStream, ConnectionAndStatementMapClassAndReturnCode) {
  connect();
  database(R"("echo": true)");
  // One reply maps differently by caller. A negative code gives 30176 on the connection, and a
  // positive one a record with result 0. The statement leaves out the record for 466, and for 438
  // of either sign if the SQLCA word is 0; without an SQLCA, -438 is still an error there.
  struct Case {
    int cls;
    int rc;
    int sqlcaWord;          // -1: no SQLCA in the reply
    unsigned int connResult;
    bool connRecord;
    unsigned int stmtResult;
    bool stmtRecord;
  } cases[] = {
      {0, 0, -1, 0, false, 0, false},          {1, 466, -1, 0, true, 0, false},
      {1, 438, 0, 0, true, 0, false},          {1, 438, 1, 0, true, 0, true},
      {1, -438, 0, 30176, true, 0, false},     {1, -443, 1, 30176, true, 30176, true},
      {1, 443, -1, 0, true, 0, true},          {1, -204, -1, 30176, true, 30176, true},
      {2, 5, -1, 0, true, 0, true},            {1, -438, -1, 30176, true, 30176, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cls) + "/" + std::to_string(k.rc) + "/" + std::to_string(k.sqlcaWord));
    for (int onStatement = 0; onStatement < 2; ++onStatement) {
      odbcComm& comm = onStatement ? static_cast<odbcComm&>(statement()) : static_cast<odbcComm&>(conn());
      ERROR_LIST_INFO& list = onStatement ? statement().errList : conn().errList;
      list.yesclear();
      Bytes sqlca;
      if (k.sqlcaWord >= 0) {
        // The offsets count from the start of the parameter, while this buffer holds the body
        // alone, so 6 is taken off: a body of 136 bytes with the word at 108.
        sqlca.assign(142 - 6, 0);
        tqz::base::putU32BE(sqlca.data() + 114 - 6, static_cast<std::uint32_t>(k.sqlcaWord));
      }
      // Forces the class and return code for this request type. The SQLCA reaches the reply by
      // another way: it is sent as a parameter and echoed.
      database(R"("force": {"request_id": )" + std::to_string(kPlainRequest) + R"(, "class": )" +
               std::to_string(k.cls) + R"(, "rc": )" + std::to_string(k.rc) + "}");
      comm.beginRequest(0xE004, kPlainRequest, 0x80000000u, 200);
      if (!sqlca.empty()) comm.addGenParam(0x3807, sqlca.data(), sqlca.size());
      unsigned int rc;
      if (onStatement) {
        rc = statement().issueDataStream();
      } else {
        ParameterPointers pp;
        rc = conn().issueDataStream(pp);
      }
      EXPECT_EQ(rc, onStatement ? k.stmtResult : k.connResult) << (onStatement ? "statement" : "connection");
      EXPECT_EQ(list.count() > 0, onStatement ? k.stmtRecord : k.connRecord)
          << (onStatement ? "statement" : "connection");
      // The raw class and code are kept on the object even where the mapping gives 0 and no
      // record.
      EXPECT_EQ(comm.lastErrorClass, static_cast<std::uint32_t>(k.cls));
      EXPECT_EQ(comm.lastReturnCode, k.rc);
    }
  }
}

// ---- malformed replies from the host

class Malformed : public DsTest {
 protected:
  // Runs the exchange while a second thread waits for the queue; both must
  // end well within the time-out.
  void run(const std::string& mode, const std::string& extra, bool typed) {
    SCOPED_TRACE(mode);
    // The run before left the connection closed, so it is attached to its queue again before the
    // next broken reply.
    conn().attachServer(system, conn().queue);
    conn().errList.yesclear();
    const int id = typed ? 0x1F80 : kPlainRequest;
    // The delay holds the reply back for 200 ms, which leaves the second thread time to start
    // waiting while this one still has the queue.
    database(R"("delay_ms": 200, "malformed": {"mode": ")" + mode + R"(", "request_id": )" + std::to_string(id) +
             extra + "}");
    STATEMENT_INFO& s = statement();
    s.errList.yesclear();
    const auto start = std::chrono::steady_clock::now();
    std::future<unsigned int> waiter;
    std::thread sender([&] {
      // The second exchange starts after the host has logged the first request, so that it meets a
      // queue already in use.
      host.waitForEvents("db_request", requestsBefore_ + 1);
      waiter = std::async(std::launch::async, [&] {
        ParameterPointers pp;
        return plainExchange(s, pp, Bytes(10, 1));
      });
    });
    unsigned int rc;
    if (typed) {
      // The typed runs send 0x1F80 through the server attributes exchange, which must report a
      // broken reply in the same way as the plain call.
      rc = odbcsa::exchangeServerAttributes(conn(), nullptr);
    } else {
      ParameterPointers pp;
      conn().beginRequest(0xE004, kPlainRequest, 0x80000000u, 40);
      rc = conn().issueDataStream(pp);
    }
    // The sender thread assigns the future, so it must be joined before the future is touched
    // here.
    sender.join();
    EXPECT_EQ(rc, 30187u);
    auto d = records(conn().errList);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].native, 30187);
    EXPECT_EQ(d[0].state, "08S01");
    EXPECT_NE(d[0].text.find("The driver closed the connection"), std::string::npos) << d[0].text;
    EXPECT_FALSE(conn().isConnected());
    // The thread that waited for the queue gets it and learns the
    // connection is gone.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The waiting call ends with 8409 and not 30187: it read no broken reply itself but found the
    // connection closed when its turn came. Its record is on the statement's own list.
    EXPECT_EQ(waiter.get(), 8409u);
    auto ds = records(s.errList);
    ASSERT_FALSE(ds.empty());
    EXPECT_EQ(ds[0].state, "08S01");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Later calls on the connection: 08S01.
    conn().errList.yesclear();
    ParameterPointers pp;
    EXPECT_EQ(plainExchange(conn(), pp, Bytes()), 8409u);
    EXPECT_EQ(records(conn().errList).at(0).state, "08S01");
    database(R"("delay_ms": 0)");
    // Counted at the end, so that the next run waits for its own request and not for one already
    // logged.
    requestsBefore_ = host.events("db_request").size();
  }
  std::size_t requestsBefore_ = 0;
};

TEST_F(Malformed, EveryModeGives30187Then08S01) {
  connect();
  run("ll0", "", false);
  run("ll_short", R"(, "value": 3)", false);
  run("ll_past_end", "", false);
  run("short_reply", R"(, "length": 30)", false);
  run("huge_u", "", false);
  run("wrong_u", "", false);
  // From here the replies answer the server attributes request. Modes used above come again, since
  // that exchange has its own caller, and the sa_ and bad_level modes are added.
  run("ll0", "", true);
  run("short_reply", R"(, "length": 36)", true);
  run("sa_short", R"(, "length": 121)", true);
  run("sa_long", R"(, "length": 4175)", true);
  run("bad_level", "", true);
  run("huge_u", "", true);
}

// ---- exclusive access

TEST_F(DataStream, TwoThreadsOnOneConnectionNeverInterleave) {
  connect();
  // The 15 ms delay makes one exchange last long enough for the other thread to run into it.
  database(R"("echo": true, "delay_ms": 15)");
  SQLHANDLE second = SQL_NULL_HANDLE;
  ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &second), SQL_SUCCESS);
  STATEMENT_INFO& a = statement();
  STATEMENT_INFO& b = object<STATEMENT_INFO>(second);
  std::atomic<int> wrong{0};
  // The echo must bring back the thread's own mark and length. A reply that went to the wrong
  // thread differs in its bytes, so it is counted as wrong. The null test comes before the pointer
  // is used.
  auto worker = [&](STATEMENT_INFO& s, unsigned char mark) {
    for (int i = 0; i < 8; ++i) {
      ParameterPointers pp;
      Bytes data(20 + i, mark);
      if (plainExchange(s, pp, data) != 0 || pp.resultData == nullptr ||
          Bytes(pp.resultData + 6, pp.resultData + 6 + data.size()) != data)
        ++wrong;
    }
  };
  std::thread t1(worker, std::ref(a), 0xA1), t2(worker, std::ref(b), 0xB2);
  t1.join();
  t2.join();
  EXPECT_EQ(wrong.load(), 0);
  // The host never found the next request waiting on the connection while
  // it still held a reply.
  auto replies = events("reply", kPlainRequest);
  // Two threads with eight exchanges each give 16 replies.
  EXPECT_EQ(replies.size(), 16u);
  for (const std::string& line : replies) EXPECT_EQ(line.find("\"pending\": true"), std::string::npos) << line;
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, second);
}

TEST_F(DataStream, AnAllocationThatFailsGivesHY001AndReleasesTheQueue) {
  connect();
  database(R"("echo": true)");
  // Allocations: the request (1), its compressed form (2), the reply (3),
  // the expanded reply (4), which fails.
  odbcds::failAllocationForTesting(3);
  // The connection comes from the locked call itself: looking it up again
  // would take the handle table's lock inside the object's.
  const SQLRETURN rc = odbcentry::call("test.exchange", dbc, kKindDbc, [&](odbcObject& locked) {
    ParameterPointers pp;
    // 4,000 zeros are long and uniform enough for both request and reply to be compressed, which
    // is what brings in the second and fourth allocations.
    return plainExchange(static_cast<CONNECT_INFO&>(locked), pp, Bytes(4000, 0));
  });
  EXPECT_EQ(rc, SQL_ERROR);
  auto d = records(conn().errList);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].state, "HY001");
  EXPECT_EQ(conn().exclusiveHeld, 0);
  // The queue is asked for from another thread, since the question is whether somebody else can
  // get it after the failure.
  auto other = std::async(std::launch::async, [&] {
    conn().queue->requestExclusiveAccess();
    conn().queue->releaseExclusiveAccess();
  });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // The connection goes on working.
  ParameterPointers pp;
  EXPECT_EQ(plainExchange(conn(), pp, Bytes(10, 1)), 0u);
}

TEST_F(DataStream, AClosedConnectionIs08S01AndTheQueueIsReleased) {
  host.misbehave(kDatabasePort, "close_mid_reply", 1, R"("after": 2)");
  connect();
  ParameterPointers pp;
  const unsigned int rc = plainExchange(conn(), pp, Bytes(10, 1));
  // The first code is merely required to be non-zero. The second call must give 8409, because by
  // then the connection is known to be closed.
  EXPECT_NE(rc, 0u);
  auto d = records(conn().errList);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].state, "08S01");
  EXPECT_EQ(conn().exclusiveHeld, 0);
  EXPECT_FALSE(conn().isConnected());
  conn().errList.yesclear();
  EXPECT_EQ(plainExchange(conn(), pp, Bytes(10, 1)), 8409u);
  EXPECT_EQ(records(conn().errList).at(0).state, "08S01");
}

// ---- text conversions and writers

TEST_F(DataStream, TerminatedConversionsKeepTheTerminatorInsideTheCapacity) {
  connect();
  const unsigned char ebcdic[] = {0xC8, 0x85, 0x93, 0x93, 0x96, 0x40, 0xA6, 0x96, 0x99, 0x93};  // "Hello worl"
  // Capacity 0 has no room even for the terminator, 1 holds the terminator alone, 5 and 10 cut the
  // ten characters short, 11 fits exactly and 16 leaves room to spare.
  for (std::size_t capacity : {0u, 1u, 5u, 10u, 11u, 16u}) {
    SCOPED_TRACE(capacity);
    char narrow[32];
    std::memset(narrow, 'X', sizeof narrow);
    std::size_t length = capacity;
    // The last argument enters as the capacity and comes back as the length without the
    // terminator, so for capacity 5 it may be 4 at most.
    conn().e2aT(ebcdic, narrow, sizeof ebcdic, length);
    EXPECT_LE(length + (capacity ? 1 : 0), capacity);
    if (capacity != 0) {
      EXPECT_EQ(narrow[length], '\0');
    }
    // The buffer is larger than the largest capacity, so the byte just behind the capacity is
    // still the filler unless the conversion wrote too far.
    EXPECT_EQ(narrow[capacity], 'X') << "written past the capacity";
    EXPECT_EQ(std::string(narrow, length), std::string("Hello worl").substr(0, length));

    wchar_t wide[32];
    std::wmemset(wide, L'X', 32);
    // The wide form counts bytes both on the way in and on the way out, so the capacity is scaled
    // here and the result divided again.
    std::size_t bytes = capacity * sizeof(wchar_t);
    conn().e2wT(ebcdic, wide, sizeof ebcdic, bytes);
    const std::size_t chars = bytes / sizeof(wchar_t);
    if (capacity != 0) {
      EXPECT_LE(chars + 1, capacity);
      EXPECT_EQ(wide[chars], L'\0');
    }
    EXPECT_EQ(wide[capacity], L'X') << "written past the capacity";
  }
}

TEST_F(DataStream, WritersGrowPastTheInlineAreaAndTheHostReadsEveryParameter) {
  connect();
  database(R"("echo": true)");
  // With compression off the request goes out in the form the writers gave it.
  conn().compression = 0;
  conn().beginRequest(0xE004, kPlainRequest, 0x80000000u, 40);
  std::string text(300, 'x');
  // Each text takes 310 bytes: 6 for the head, 2 for the CCSID, 2 for the length and 300
  // characters. Ten of them make 3,100 bytes, so the area has to grow while parameters are already
  // in it.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(conn().addVarStrParam(0x3801, text.c_str(), text.size()), 0u);
  const std::wstring wide(100, L'\u00E9');
  // The size is passed in bytes, not characters, and the last argument marks the text as wide.
  ASSERT_EQ(conn().addVarStrParam(0x3802, wide.c_str(), wide.size() * sizeof(wchar_t), true), 0u);
  ASSERT_EQ(conn().addLongParam(0x3803, 0x01020304), 0u);
  ASSERT_EQ(conn().addByteParam(0x3804, 7), 0u);
  ASSERT_EQ(conn().addShortParam(0x3805, 9), 0u);
  ASSERT_EQ(conn().addEmptyParam(0x3806), 0u);
  EXPECT_EQ(conn().parameterCount(), 15);
  EXPECT_GT(conn().requestLength(), odbcComm::kInlineArea);
  ParameterPointers pp;
  ASSERT_EQ(conn().sendRcvDataStream(pp), 0u);
  auto lines = events("db_request", kPlainRequest);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(HostSim::number(lines.back(), "count"), 15);
  EXPECT_EQ(HostSim::text(lines.back(), "codepoints"),
            "3801 3801 3801 3801 3801 3801 3801 3801 3801 3801 3802 3803 3804 3805 3806");
  // The UTF-16 text: CCSID 1200, 200 bytes, each character C3 A9 in UTF-8 is 00 E9.
  ASSERT_NE(pp.firstLevelText, nullptr);
  EXPECT_EQ(ParameterPointers::ll(pp.firstLevelText), 210u);
  EXPECT_EQ(tqz::base::getU16BE(pp.firstLevelText + 6), 1200);
  EXPECT_EQ(tqz::base::getU16BE(pp.firstLevelText + 8), 200);
  EXPECT_EQ(pp.firstLevelText[10], 0x00);
  EXPECT_EQ(pp.firstLevelText[11], 0xE9);
  ASSERT_NE(pp.messageID, nullptr);
  // Ten parameters had code point 0x3801 and the reply walk keeps the last, so this is the tenth,
  // with LL 310 as written.
  EXPECT_EQ(ParameterPointers::ll(pp.messageID), 310u);
  EXPECT_EQ(pp.messageID[10], 0xA7);  // "x" in CCSID 37
}

}  // namespace
}  // namespace dstest
