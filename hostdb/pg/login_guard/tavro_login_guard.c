/*
 * tavro_login_guard: logins guessed without limit are slowed down on the PostgreSQL server.
 *
 * The server checks a login's password itself, before any session exists, so a refused client can
 * write nothing anywhere; the count therefore lives in the server's shared memory, where every
 * backend (every workstation, every client program) shares it. After five password failures in a
 * row for one login name, each further try of that name waits before its outcome is sent: 1 s,
 * doubling with every failure, up to 30 s. The wait is the same whether the password was right or
 * wrong, so that a client that hangs up early learns nothing. A correct login clears the count.
 * Every failure is logged: in the server log, and in a ring of the latest failures that the
 * administrator reads with sys.tavro_login_failures() (tavro-sql --failed-logins).
 *
 * The count lives as long as the server runs: a restart clears it (the server log keeps the
 * failures). Loaded with shared_preload_libraries = 'tavro_login_guard'.
 */
#include "postgres.h"

#include "fmgr.h"
#include "funcapi.h"
#include "libpq/auth.h"
#include "libpq/hba.h"
#include "libpq/libpq-be.h"
#include "miscadmin.h"
#include "storage/ipc.h"
#include "storage/lwlock.h"
#include "storage/shmem.h"
#include "utils/builtins.h"
#include "utils/timestamp.h"

PG_MODULE_MAGIC;

#define GUARD_NAME "tavro_login_guard"
#define FAILURES_WITHOUT_WAIT 5
#define LONGEST_WAIT_MS 30000
#define KEPT_NAMES 1024
#define KEPT_FAILURES 1024
#define KEPT_TEXT 64

typedef struct GuardCount {
    char user[NAMEDATALEN]; /* empty: a free slot */
    int64 failures;         /* in a row */
    TimestampTz lastFailure;
} GuardCount;

typedef struct GuardFailure {
    char user[NAMEDATALEN];
    TimestampTz at;
    char program[KEPT_TEXT];
    char workstation[KEPT_TEXT];
    int64 failuresInARow;
} GuardFailure;

typedef struct GuardState {
    LWLock* lock;
    GuardCount counts[KEPT_NAMES];
    int64 failuresLogged; /* ever, since the server started */
    GuardFailure failures[KEPT_FAILURES];
} GuardState;

void _PG_init(void);
PG_FUNCTION_INFO_V1(tavro_login_failures);
PG_FUNCTION_INFO_V1(tavro_login_backoff);

static GuardState* guard = NULL;
static ClientAuthentication_hook_type previousAuthenticationHook = NULL;
static shmem_request_hook_type previousShmemRequestHook = NULL;
static shmem_startup_hook_type previousShmemStartupHook = NULL;

/* The wait before a login is answered after `failures` failures in a row. */
static int waitAfter(int64 failures) {
    int64 doublings;
    if (failures < FAILURES_WITHOUT_WAIT)
        return 0;
    doublings = failures - FAILURES_WITHOUT_WAIT;
    if (doublings >= 5) /* 32 s: past the longest wait */
        return LONGEST_WAIT_MS;
    return (int)Min((int64)1000 << doublings, (int64)LONGEST_WAIT_MS);
}

static void copyText(char* to, size_t size, const char* from) {
    strlcpy(to, from ? from : "", size);
}

/*
 * The slot counting `user`; with `create`, a free one, else the one failed longest ago among the
 * names not yet made to wait (so that failures under many made-up names cannot push a name out of
 * its wait), else the one failed longest ago.
 */
static GuardCount* countOf(const char* user, bool create) {
    GuardCount* unused = NULL;
    GuardCount* oldest = NULL;
    GuardCount* oldestWaiting = NULL;
    int i;
    for (i = 0; i < KEPT_NAMES; ++i) {
        GuardCount* slot = &guard->counts[i];
        if (slot->user[0] == '\0') {
            if (!unused)
                unused = slot;
            continue;
        }
        if (strncmp(slot->user, user, NAMEDATALEN) == 0)
            return slot;
        if (slot->failures < FAILURES_WITHOUT_WAIT) {
            if (!oldest || slot->lastFailure < oldest->lastFailure)
                oldest = slot;
        } else if (!oldestWaiting || slot->lastFailure < oldestWaiting->lastFailure) {
            oldestWaiting = slot;
        }
    }
    if (!create)
        return NULL;
    if (!unused) {
        unused = oldest ? oldest : oldestWaiting;
        ereport(LOG,
                (errmsg(GUARD_NAME ": every slot is in use; the count of \"%s\" is dropped", unused->user)));
    }
    memset(unused, 0, sizeof(*unused));
    copyText(unused->user, sizeof(unused->user), user);
    return unused;
}

/* Only password logins count: a trusted or certificate login cannot be guessed here. */
static bool checksPassword(const Port* port) {
    if (!port->hba)
        return false;
    return port->hba->auth_method == uaPassword || port->hba->auth_method == uaMD5 ||
           port->hba->auth_method == uaSCRAM;
}

static void waitBeforeAnswer(int waitMs) {
    /* In short steps, so that a shutdown or the authentication timeout ends the wait. */
    while (waitMs > 0) {
        const int step = Min(waitMs, 100);
        pg_usleep(step * 1000L);
        waitMs -= step;
        CHECK_FOR_INTERRUPTS();
    }
}

static void guardAuthentication(Port* port, int status) {
    int waitMs = 0;
    int64 failures = 0;

    if (previousAuthenticationHook)
        previousAuthenticationHook(port, status);
    if (!guard || !port->user_name || !checksPassword(port))
        return;
    /* A client that closed the connection when asked for its password tried nothing. */
    if (status != STATUS_OK && status != STATUS_ERROR)
        return;

    LWLockAcquire(guard->lock, LW_EXCLUSIVE);
    {
        GuardCount* count = countOf(port->user_name, status == STATUS_ERROR);
        if (count) {
            waitMs = waitAfter(count->failures);
            if (status == STATUS_OK) {
                memset(count, 0, sizeof(*count));
            } else {
                GuardFailure* logged = &guard->failures[guard->failuresLogged % KEPT_FAILURES];
                count->failures += 1;
                count->lastFailure = GetCurrentTimestamp();
                failures = count->failures;
                memset(logged, 0, sizeof(*logged));
                copyText(logged->user, sizeof(logged->user), port->user_name);
                logged->at = count->lastFailure;
                copyText(logged->program, sizeof(logged->program), port->application_name);
                copyText(logged->workstation, sizeof(logged->workstation), port->remote_host);
                logged->failuresInARow = failures;
                guard->failuresLogged += 1;
            }
        }
    }
    LWLockRelease(guard->lock);

    if (failures > 0)
        ereport(LOG,
                (errmsg(GUARD_NAME ": login of \"%s\" from %s refused, %lld time(s) in a row; the next try "
                                   "waits %d ms",
                        port->user_name, port->remote_host ? port->remote_host : "?", (long long)failures,
                        waitAfter(failures))));
    waitBeforeAnswer(waitMs);
}

static void guardShmemRequest(void) {
    if (previousShmemRequestHook)
        previousShmemRequestHook();
    RequestAddinShmemSpace(MAXALIGN(sizeof(GuardState)));
    RequestNamedLWLockTranche(GUARD_NAME, 1);
}

static void guardShmemStartup(void) {
    bool found = false;
    if (previousShmemStartupHook)
        previousShmemStartupHook();
    LWLockAcquire(AddinShmemInitLock, LW_EXCLUSIVE);
    guard = ShmemInitStruct(GUARD_NAME, sizeof(GuardState), &found);
    if (!found) {
        memset(guard, 0, sizeof(GuardState));
        guard->lock = &(GetNamedLWLockTranche(GUARD_NAME))->lock;
    }
    LWLockRelease(AddinShmemInitLock);
}

void _PG_init(void) {
    /* The count must be shared by every backend: only a library loaded at the server's start. */
    if (!process_shared_preload_libraries_in_progress)
        return;
    previousShmemRequestHook = shmem_request_hook;
    shmem_request_hook = guardShmemRequest;
    previousShmemStartupHook = shmem_startup_hook;
    shmem_startup_hook = guardShmemStartup;
    previousAuthenticationHook = ClientAuthentication_hook;
    ClientAuthentication_hook = guardAuthentication;
}

static void requireGuard(void) {
    if (!guard)
        ereport(ERROR,
                (errcode(ERRCODE_OBJECT_NOT_IN_PREREQUISITE_STATE), errmsg(GUARD_NAME " is not loaded"),
                 errhint("Add '" GUARD_NAME "' to shared_preload_libraries and restart the server.")));
}

/* The failed logins kept, oldest first: user, time, program, workstation, failures in a row. */
Datum tavro_login_failures(PG_FUNCTION_ARGS) {
    ReturnSetInfo* result = (ReturnSetInfo*)fcinfo->resultinfo;
    int64 first;
    int64 i;

    requireGuard();
    InitMaterializedSRF(fcinfo, 0);
    LWLockAcquire(guard->lock, LW_SHARED);
    first = Max(guard->failuresLogged - KEPT_FAILURES, 0);
    for (i = first; i < guard->failuresLogged; ++i) {
        const GuardFailure* failure = &guard->failures[i % KEPT_FAILURES];
        Datum values[5];
        bool nulls[5] = {false, false, false, false, false};
        values[0] = CStringGetTextDatum(failure->user);
        values[1] = TimestampTzGetDatum(failure->at);
        values[2] = CStringGetTextDatum(failure->program);
        values[3] = CStringGetTextDatum(failure->workstation);
        values[4] = Int64GetDatum(failure->failuresInARow);
        tuplestore_putvalues(result->setResult, result->setDesc, values, nulls);
    }
    LWLockRelease(guard->lock);
    return (Datum)0;
}

/* The names counted now: user, failures in a row, last failure, the wait the next try faces. */
Datum tavro_login_backoff(PG_FUNCTION_ARGS) {
    ReturnSetInfo* result = (ReturnSetInfo*)fcinfo->resultinfo;
    int i;

    requireGuard();
    InitMaterializedSRF(fcinfo, 0);
    LWLockAcquire(guard->lock, LW_SHARED);
    for (i = 0; i < KEPT_NAMES; ++i) {
        const GuardCount* count = &guard->counts[i];
        Datum values[4];
        bool nulls[4] = {false, false, false, false};
        if (count->user[0] == '\0')
            continue;
        values[0] = CStringGetTextDatum(count->user);
        values[1] = Int64GetDatum(count->failures);
        values[2] = TimestampTzGetDatum(count->lastFailure);
        values[3] = Int32GetDatum(waitAfter(count->failures));
        tuplestore_putvalues(result->setResult, result->setDesc, values, nulls);
    }
    LWLockRelease(guard->lock);
    return (Datum)0;
}
