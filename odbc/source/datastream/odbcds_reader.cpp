// The reply reader: the items of a reply, the parameter record of the
// generic exchange, the typed exchange's walk by code point and the layout of
// a block of result data.
#include "datastream/odbcds_reader.hpp"

#include "base/util/winapi.hpp"
#include "datastream/odbccomm.hpp"
#include "datastream/odbcds_typed.hpp"
#include "frame/odbcerr.hpp"
#include "frame/odbctrcd.hpp"

namespace odbcds {

bool readTemplate(const unsigned char* reply, std::size_t length, ReplyTemplate& out) {
  // Below 40 bytes the header and template are not both there. The reader then covers bytes 20 to
  // 39 alone, so a wrong skip cannot run into the parameters.
  if (reply == nullptr || length < kFirstParameter) return false;
  tqz::base::ByteReader in(reply + tqz::base::kHeaderLength, kFirstParameter - tqz::base::kHeaderLength);
  std::uint8_t flags = 0;
  std::uint32_t returnCode = 0;
  in.skip(kReplyCompressedByte - tqz::base::kHeaderLength);
  in.u8(flags);
  in.skip(kReplyErrorClass - kReplyCompressedByte - 1);
  in.u16(out.errorClass);
  in.u32(returnCode);
  out.compressed = (flags & 0x80) != 0;
  out.returnCode = static_cast<std::int32_t>(returnCode);
  // The steps must add up to the end of the template: skip 4 to byte 24, one flag byte, skip 9 to
  // 34, two bytes of class, four of return code, which ends at 40.
  return in.atEnd();
}

// The recorded pointers lie inside the reply's own buffer and are good only while that buffer
// lives. Parameters the reply lacks leave their pointers as they were; nothing is cleared here.
unsigned int recordParameters(const unsigned char* reply, std::size_t length, ParameterPointers& pp) {
  // A reply that ends with its template has no parameters and is well formed.
  if (length <= kFirstParameter) return 0;
  return walkParameters(reply + kFirstParameter, length - kFirstParameter,
                        [&](std::uint16_t cp, const unsigned char* p, std::uint32_t ll) -> unsigned int {
                          // LL counts its own four bytes and the two of the code point, so an item
                          // of 6 carries no data. It is passed over, and an earlier item of the
                          // same code point stays recorded.
                          if (ll < 7) return 0;
                          switch (cp) {
                            case 0x3801: pp.messageID = p; break;
                            case 0x3802: pp.firstLevelText = p; break;
                            case 0x3803: pp.secondLevelText = p; break;
                            case 0x3804: pp.serverAttributes = p; break;
                            case 0x3807: pp.sqlca = p; break;
                            case 0x380A: pp.cp380A = p; break;
                            case 0x380B: pp.packageInfo = p; break;
                            case 0x380C:
                            case 0x3812:
                              // An owned buffer is freed before its pointer is overwritten, or it
                              // would leak. The flag goes down because the new pointer lies inside
                              // the reply, which freeServerDataStream must not delete a second
                              // time.
                              if (pp.dataFormatOwned) delete[] const_cast<unsigned char*>(pp.dataFormat);
                              pp.dataFormatOwned = false;
                              pp.dataFormat = p;
                              break;
                            case 0x380E:
                            case 0x380F:
                              if (pp.resultDataOwned) delete[] const_cast<unsigned char*>(pp.resultData);
                              pp.resultDataOwned = false;
                              pp.resultData = p;
                              break;
                            case 0x3810: pp.cp3810 = p; break;
                            case 0x3811: pp.extendedColumnInfo = p; break;
                            case 0x3813: pp.parameterMarkerFormat = p; break;
                            case 0x3814: pp.cursorAttributes = p; break;
                            default: break;
                          }
                          // Unknown code points are skipped too, so a broken layout is the one
                          // thing that can end the walk with a code.
                          return 0;
                        });
}

// Two readers are used: the first covers just the four bytes of the LL, the second is bounded by
// the LL it gave.
unsigned int checkResultData(const unsigned char* resultData, std::uint32_t columns, std::uint32_t rowLength,
                             ResultLayout& out) {
  std::uint32_t ll = 0;
  tqz::base::ByteReader length(resultData, 4);
  if (!length.u32(ll) || ll < kResultHeader) return odbcmsg::kMalformedReply;
  // The item is bounded by its own LL, which the split of the reply held
  // inside the reply.
  tqz::base::ByteReader item(resultData, ll);
  // Ten bytes lead to the row count: LL, code point and four more that are not read here. The
  // counts end at 18, and the later skip of 8 reaches the indicators at 26.
  item.skip(10);
  item.u32(out.rows);
  item.u16(out.indicatorSize);
  item.u16(out.columns);
  item.skip(kResultHeader - 18);
  if (!item.ok()) return odbcmsg::kMalformedReply;
  if (out.indicatorSize != 0 && out.indicatorSize != 2) return odbcmsg::kMalformedReply;
  // The block may have more columns than the format, not fewer; a columns value of 0 turns the
  // check off.
  if (columns != 0 && out.columns < columns) return odbcmsg::kMalformedReply;
  // Computed in 64 bits, since the counts come from the host and could wrap 32. With 100 rows, 3
  // columns and size 2 the indicators take 600 bytes and the rows start at 626; at a row length of
  // 50 the LL must then be 5626.
  const std::uint64_t indicators = std::uint64_t{out.rows} * out.columns * out.indicatorSize;
  if (indicators > item.remaining()) return odbcmsg::kMalformedReply;
  const unsigned char* at = nullptr;
  item.view(at, static_cast<std::size_t>(indicators));
  // Without indicators the pointer is null rather than one to the row data, which starts at 26 in
  // that case.
  out.indicators = out.indicatorSize != 0 ? at : nullptr;
  out.rowData = item.position();
  out.rowBytes = item.remaining();
  // Rows of one known length fill the rest of the item exactly: bytes
  // beyond them are no row the host sent.
  if (rowLength != 0 && std::uint64_t{out.rows} * rowLength != out.rowBytes) return odbcmsg::kMalformedReply;
  return 0;
}

}  // namespace odbcds

unsigned int odbcComm::parseDataStream(ParameterPointers& pp) {
  if (odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "Parsing data stream" << std::endl;
  }
  lastReplyTime = tqz::winapi::GetTickCount();
  odbcds::ReplyTemplate head;
  if (!odbcds::readTemplate(pp.reply.get(), pp.replyLength, head)) return storeCommFailure(odbcmsg::kMalformedReply);
  if (head.compressed) {
    // Expansion swaps the buffer in pp.reply and changes pp.replyLength, so it has to come before
    // any pointer into the reply is taken.
    const unsigned int rc = deCompressRLEDataBuffer(pp);
    if (rc != 0) {
      markDisconnected();
      return rc;
    }
    // The expansion keeps the header and the template.
    if (!odbcds::readTemplate(pp.reply.get(), pp.replyLength, head)) return storeCommFailure(odbcmsg::kMalformedReply);
  }
  const unsigned char* reply = pp.reply.get();
  pp.errorClass = head.errorClass;
  pp.returnCode = head.returnCode;
  // The codes are kept before the cancel test below, so a cancelled request leaves its class and
  // return code behind as well.
  lastErrorClass = pp.errorClass;
  lastReturnCode = pp.returnCode;
  if (diagnostics != nullptr) {
    diagnostics->hostCodes.errorClass = pp.errorClass;
    diagnostics->hostCodes.returnCode = pp.returnCode;
  }
  // Class 1 with -952 is reported as a cancel, and the parameters of such a reply are not
  // recorded.
  if (pp.errorClass == 1 && pp.returnCode == -952) {
    if (diagnostics != nullptr) diagnostics->vstoreError(odbcmsg::kOperationCancelled);
    return odbcmsg::kOperationCancelled;
  }
  // A reply without the SQLCA its request asked for is a normal one: each
  // request reads what it lacks (a row count not available, -1).
  if (odbcds::recordParameters(reply, pp.replyLength, pp) != 0) return storeCommFailure(odbcmsg::kMalformedReply);
  return 0;
}

// Here the 40 bytes of header and template and the parameters lie in separate buffers, so the walk
// starts at params_ itself. A handler that returns a code other than 0 ends the walk.
unsigned int odbcRpDs::parseDataStream() {
  // The typed requests never ask for a compressed reply: one that comes
  // compressed all the same is not in the form this parse reads.
  odbcds::ReplyTemplate head;
  // The test for 40 also guards the subtraction for the walk further down: a length of 39 would
  // wrap to a huge parameter area.
  if (overflow_ || replyLength_ < 40 || !odbcds::readTemplate(header_, sizeof header_, head) || head.compressed) {
    flags |= kError;
    return errors.fail(odbcmsg::kMalformedReply);
  }
  errors.hostCodes.errorClass = errorClass();
  errors.hostCodes.returnCode = returnCode();
  unsigned int rc = parseClassAndRc();
  // With the error flag up the parameters are not walked. Class 7 with -704 gets a message of its
  // own; other errors keep the code from parseClassAndRc.
  if (flags & kError) {
    const unsigned int code =
        errorClass() == 7 && returnCode() == -704 ? odbcmsg::kHostRefusedConnection : rc;
    return errors.fail(code);
  }
  const unsigned int walk = odbcds::walkParameters(
      params_, replyLength_ - 40, [&](std::uint16_t cp, const unsigned char* p, std::uint32_t ll) -> unsigned int {
        if (ll < 7) return 0;
        switch (cp) {
          case 0x3801: return parseMessageID(p, ll);
          case 0x3802: return parseFirstLevel(p, ll);
          case 0x3803: return parseSecondLevel(p, ll);
          case 0x3804: return parsesa(p, ll);
          case 0x380C: return parseDataFormat(p, ll);
          case 0x380E: return parserlob(p, ll);
          case 0x3807: return parseSqlca(p, ll);
          case 0x380B: return parsePackage(p, ll);
          case 0x380F: return parserlob(p, ll);
          default: return 0;
        }
      });
  // A malformed reply is stored as an error here; other codes from a handler are passed on as they
  // are.
  if (walk != 0) {
    flags |= kError;
    if (walk == odbcmsg::kMalformedReply) errors.vstoreError(walk);
    return walk;
  }
  // parseClassAndRc may give a code without raising the error flag; it reaches the caller once the
  // parameters are parsed.
  return rc;
}
