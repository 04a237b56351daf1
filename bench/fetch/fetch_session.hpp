#pragma once
// A connection to the simulated host through the driver's entry points, a
// table of rows (INTEGER, VARCHAR(30), DECIMAL(15,2), TIMESTAMP) and the
// host told to replay the first block of every cursor until `total` rows
// were sent; the three ways of reading them, each returning a checksum of
// the values, and the checksum Python computes over the same rows from
// SQLite.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tqztest {
class HostSim;
}

namespace fetchbench {

enum class Mode { Bound, Arrays, GetData };

struct Result {
  std::uint64_t rows = 0;
  double checksum = 0;
};

class Session {
 public:
  explicit Session(std::uint64_t total);
  ~Session();
  // One SELECT of every row, read in the mode; compression lets the host
  // compress its replies (the statement's attribute 2106).
  Result read(Mode mode, bool compression = true);
  // Python's checksum over the rows the host sends: the first block of
  // blockRows rows of the table, repeated up to `total` rows.
  double expected(std::uint64_t blockRows) const;
  std::size_t fetchRequests() const;
  std::uint64_t total() const { return total_; }
  // Rows of the first block the host sent for the last read (the canned one).
  std::uint64_t lastBlockRows() const { return lastBlockRows_; }

 private:
  std::unique_ptr<tqztest::HostSim> host_;
  SQLHANDLE env_ = SQL_NULL_HANDLE;
  SQLHANDLE dbc_ = SQL_NULL_HANDLE;
  SQLHANDLE stmt_ = SQL_NULL_HANDLE;
  std::uint64_t total_;
  std::uint64_t lastBlockRows_ = 0;
};

// The checksum of one row: A + length of B + C * 100 + seconds and
// microseconds of D (a NULL B counts 0).
inline double rowSum(long a, long bLength, double c, unsigned second, unsigned long fraction) {
  return static_cast<double>(a) + static_cast<double>(bLength) + c * 100.0 + second + fraction / 1000.0;
}

}  // namespace fetchbench
