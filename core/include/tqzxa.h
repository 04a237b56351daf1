/* The core library as an X/Open XA resource manager of the host database.

   A transaction manager takes the switch g_tqzGlobalXASwitch (or asks
   GetXaSwitch for it) and drives each resource manager (RMID) through its
   entry points. The ODBC driver registers its connections with tqzXA_addRMID,
   which hands back the open string the transaction manager passes to
   xa_open.

   Open strings: "SYSTEM=name;UID=user;PWD="password";DATABASE=name;" (all
   but SYSTEM optional) is taken as it stands. The string tqzXA_addRMID
   writes is scrambled instead (with the settings "ScrambleMask" and
   "ScrambleAdder" of the key "XA"; it holds no NUL), and any string that does
   not begin with "SYSTEM=" is unscrambled with the same settings. */
#ifndef TQZXA_H
#define TQZXA_H

#include "tqzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The X/Open XA interface, unless the transaction manager's own header
   brought it already. */
#ifndef XA_H
#define XA_H

#define XIDDATASIZE 128
#define MAXGTRIDSIZE 64
#define MAXBQUALSIZE 64
#define RMNAMESZ 32
#define MAXINFOSIZE 256

struct xid_t {
  long formatID;
  long gtrid_length;
  long bqual_length;
  char data[XIDDATASIZE];
};
typedef struct xid_t XID;

struct xa_switch_t {
  char name[RMNAMESZ];
  long flags;
  long version;
  int (*xa_open_entry)(char*, int, long);
  int (*xa_close_entry)(char*, int, long);
  int (*xa_start_entry)(XID*, int, long);
  int (*xa_end_entry)(XID*, int, long);
  int (*xa_rollback_entry)(XID*, int, long);
  int (*xa_prepare_entry)(XID*, int, long);
  int (*xa_commit_entry)(XID*, int, long);
  int (*xa_recover_entry)(XID*, long, int, long);
  int (*xa_forget_entry)(XID*, int, long);
  int (*xa_complete_entry)(int*, int*, int, long);
};

#define TMNOFLAGS 0x00000000L
#define TMREGISTER 0x00000001L
#define TMNOMIGRATE 0x00000002L
#define TMUSEASYNC 0x00000004L
#define TMASYNC 0x80000000L
#define TMONEPHASE 0x40000000L
#define TMFAIL 0x20000000L
#define TMNOWAIT 0x10000000L
#define TMRESUME 0x08000000L
#define TMSUCCESS 0x04000000L
#define TMSUSPEND 0x02000000L
#define TMSTARTRSCAN 0x01000000L
#define TMENDRSCAN 0x00800000L
#define TMMULTIPLE 0x00400000L
#define TMJOIN 0x00200000L
#define TMMIGRATE 0x00100000L

#define XA_RBBASE 100
#define XA_RBROLLBACK XA_RBBASE
#define XA_RBCOMMFAIL (XA_RBBASE + 1)
#define XA_RBDEADLOCK (XA_RBBASE + 2)
#define XA_RBINTEGRITY (XA_RBBASE + 3)
#define XA_RBOTHER (XA_RBBASE + 4)
#define XA_RBPROTO (XA_RBBASE + 5)
#define XA_RBTIMEOUT (XA_RBBASE + 6)
#define XA_RBTRANSIENT (XA_RBBASE + 7)
#define XA_RBEND XA_RBTRANSIENT
#define XA_NOMIGRATE 9
#define XA_HEURHAZ 8
#define XA_HEURCOM 7
#define XA_HEURRB 6
#define XA_HEURMIX 5
#define XA_RETRY 4
#define XA_RDONLY 3
#define XA_OK 0
#define XAER_ASYNC (-2)
#define XAER_RMERR (-3)
#define XAER_NOTA (-4)
#define XAER_INVAL (-5)
#define XAER_PROTO (-6)
#define XAER_RMFAIL (-7)
#define XAER_DUPID (-8)
#define XAER_OUTSIDE (-9)

#endif /* XA_H */

/* The options the driver gives with a resource manager: a packed record of 42
   bytes. Bits of opts: 1 dbn, 2 rmto, 4 rmlk, 8 tmn present; 16 loosely
   coupled branches. */
#define TQZXA_OPT_DBN 0x01u
#define TQZXA_OPT_RMTO 0x02u
#define TQZXA_OPT_RMLK 0x04u
#define TQZXA_OPT_TMN 0x08u
#define TQZXA_OPT_LCS 0x10u

#pragma pack(push, 1)
typedef struct _tqzXA_addRMID_Options {
  unsigned int opts;
  char dbn[19];       /* database name, NUL-terminated */
  unsigned int rmto;  /* transaction time-out */
  unsigned int rmlk;  /* lock time-out */
  char tmn[11];       /* transaction manager name, NUL-terminated */
} tqzXA_addRMID_Options;
#pragma pack(pop)

/* Room tqzXA_addRMID needs for the open string it writes (MAXINFOSIZE bytes,
   the terminating NUL included); a string that would not fit is refused. */
#define TQZXA_OPENSTRING_SIZE 256

TQZ_API extern struct xa_switch_t g_tqzGlobalXASwitch;

/* Stores the switch's address in *out; XAER_INVAL for a null out. The first
   argument is not used. */
TQZ_API int GetXaSwitch(unsigned long first, struct xa_switch_t** out);

/* With a system handle: records the RMID with that system and service and,
   when openString is given, writes the scrambled open string of the system's
   name, user and password (and the options' database name) into it
   (TQZXA_OPENSTRING_SIZE bytes). With system handle 0: replaces the options
   of a recorded RMID. XA_OK, XAER_INVAL, or XAER_RMFAIL for an RMID
   recorded already. */
TQZ_API int tqzXA_addRMID(int rmid, unsigned long systemHandle, unsigned long service,
                          const tqzXA_addRMID_Options* options, char* openString);
TQZ_API int tqzXA_deleteRMID(int rmid);

TQZ_API int tqzXA_open(char* info, int rmid, long flags);
TQZ_API int tqzXA_close(char* info, int rmid, long flags);
TQZ_API int tqzXA_start(XID* xid, int rmid, long flags);
TQZ_API int tqzXA_end(XID* xid, int rmid, long flags);
TQZ_API int tqzXA_rollback(XID* xid, int rmid, long flags);
TQZ_API int tqzXA_prepare(XID* xid, int rmid, long flags);
TQZ_API int tqzXA_commit(XID* xid, int rmid, long flags);
/* Fills at most count XIDs; returns how many it filled. */
TQZ_API int tqzXA_recover(XID* xids, long count, int rmid, long flags);
TQZ_API int tqzXA_forget(XID* xid, int rmid, long flags);
/* Asynchronous operation is not supported: always XAER_PROTO. */
TQZ_API int tqzXA_complete(int* handle, int* retval, int rmid, long flags);

#ifdef __cplusplus
}
#endif

#endif /* TQZXA_H */
