// Where a connection's commit level is decided: at the connect, and when
// SQL_ATTR_TXN_ISOLATION, autocommit, XA or a commit moves it. The rules are
// odbccommit's; these members are the only writers of the CMT in force
// (opt.CMT), the commit mode, the host's level and the user's choice of no
// commitment control once the keywords are read.
#include "connection/odbccommit.hpp"
#include "connection/odbcconn.hpp"

void CONNECT_INFO::settleCommitLevel(bool cmtOnConnString, std::uint16_t chosenCmt) {
  odbccommit::ConnectChoice choice;
  choice.cmt = chosenCmt;
  choice.cmtOnConnString = cmtOnConnString;
  choice.isolation = txnIsolation;
  choice.isolationSet = txnIsolationSet;
  choice.autocommit = autocommit;
  choice.trueAutocommit = opt.TRUEAUTOCOMMIT;
  const odbccommit::ConnectLevel level = odbccommit::decideAtConnect(choice);
  commitControlOff = level.commitControlOff;
  opt.TRUEAUTOCOMMIT = level.trueAutocommit;
  txnIsolation = level.isolation;
  opt.CMT = level.cmt;
  hostIsolationLevel = level.hostLevel;
  commitMode = level.cmt;
}

void CONNECT_INFO::forgetCommitLevel() {
  hostIsolationLevel = 0;
  commitControlOff = false;
}

odbccommit::Level CONNECT_INFO::transactionLevelWanted() const {
  return odbccommit::decideTransactionLevel(autocommit, xaRmid != 0, txnIsolationSet, opt.CMT, txnIsolation);
}

void CONNECT_INFO::hostHasTransactionLevel(odbccommit::Level level) { hostIsolationLevel = level.cmt(); }

std::optional<std::uint16_t> CONNECT_INFO::hostCommitWordWanted(bool xa, int branch) const {
  return odbccommit::decideHostCommitWord(xa, branch, opt.TRUEAUTOCOMMIT, commitControlOff, txnIsolation);
}

// Statements prepared in extended dynamic mode go to the package of the
// level the host now has, unless the application named the package library.
void CONNECT_INFO::hostHasCommitWord(std::uint16_t word) {
  if (opt.XDYNAMIC != 1 || package.libraryFromAttribute) return;
  opt.CMT = odbccommit::Level::fromHostWord(word).value_or(odbccommit::Level::kNone).cmt();
  package.resetSuffix(*this);
}

void CONNECT_INFO::commitModeFollowsCmt() { commitMode = opt.CMT; }

void CONNECT_INFO::cmtFollowsCommitMode() { opt.CMT = commitMode; }
