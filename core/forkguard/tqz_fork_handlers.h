#ifndef TQZ_FORK_HANDLERS_H
#define TQZ_FORK_HANDLERS_H
/* libtqzforkguard.so: the process's fork handlers for the core library, in
 * a library of their own that is never unloaded (see fork_handlers.cpp).
 * Plain C, so the core's own code and any C caller include it alike. */
#ifdef __cplusplus
extern "C" {
#endif

/* Attaches a core library's fork handlers: prepare before a fork, in the
 * reverse order of attaching; parent and child after it, in the order of
 * attaching. All three run under the fork guard's lock, which the fork
 * holds from before the first prepare handler to after the last parent or
 * child handler. 0 once attached; -1 when every place is taken. */
int tqzBB_AttachForkHandlers(void (*prepare)(void), void (*parent)(void), void (*child)(void));

/* Detaches the handlers attached with the same three functions: waits for
 * a fork under way to end, and no later fork calls them. */
void tqzBB_DetachForkHandlers(void (*prepare)(void), void (*parent)(void), void (*child)(void));

#ifdef __cplusplus
}
#endif
#endif
