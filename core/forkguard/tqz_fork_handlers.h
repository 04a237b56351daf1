#ifndef TQZ_FORK_HANDLERS_H
#define TQZ_FORK_HANDLERS_H
/* libtqzforkguard.so: what the process calls back into after a library of
 * ours may have gone (its fork handlers, the end's hooks, thread-local
 * destructors registered too late for the C library to run them), in a
 * library of its own that is never unloaded (see fork_handlers.cpp). Plain C,
 * so the core's own code and any C caller include it alike. */
#ifdef __cplusplus
extern "C" {
#endif

/* Attaches a core library's fork handlers. tryPrepare runs before a fork, in
 * the reverse order of attaching, and answers 1 once it has taken what it
 * guards, 0 (having taken nothing) when something was busy: the fork then
 * lets go of what the others took (their parent handlers) and tries again a
 * moment later, so it never waits while holding anything. parent and child
 * run after the fork, in the order of attaching. All run under the fork
 * guard's lock, which the fork holds from before the first prepare handler
 * to after the last parent or child handler. 0 once attached; -1 when every
 * place is taken. */
int tqzBB_AttachForkHandlers(int (*tryPrepare)(void), void (*parent)(void), void (*child)(void));

/* Detaches the handlers attached with the same three functions: waits for
 * a fork under way to end, and no later fork calls them. */
void tqzBB_DetachForkHandlers(int (*tryPrepare)(void), void (*parent)(void), void (*child)(void));

/* Around a library's own work as it is loaded or unloaded (its start-up, its
 * unload's frees): no fork starts meanwhile, so a child never finds that
 * work half done. Counted, so they nest and several may run at once. */
void tqzBB_KeepForksOut(void);
void tqzBB_LetForksIn(void);

/* A library's part of the process's end: run once by exit, from an atexit
 * function of this library's (registered as the first is attached), newest
 * first. 0 once attached; -1 when every place is taken. */
int tqzBB_AttachEnd(void (*end)(void));

/* Takes the end attached with `end` back. 1: exit never ran it and now never
 * will (the caller may run it itself, or unload the library); 0: it ran, or
 * was never attached (while exit runs it, this waits for it to return). */
int tqzBB_ClaimEnd(void (*end)(void));

/* After a thread-local destructor may have been registered too late for the
 * thread to run it (from a pthread_key destructor, after the C library ran
 * the thread's thread-local destructors): such destructors then run in the
 * thread's next round of key destructors. Cheap; call it whenever a
 * thread-local object with a destructor is built. */
void tqzBB_ThreadObjectBuilt(void);

#ifdef __cplusplus
}
#endif
#endif
