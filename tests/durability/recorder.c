/* The recorder: loaded with LD_PRELOAD into a workload, it logs every operation on files under
 * the folder CRASH_RECORD_ROOT that changes what a disk could hold after a power cut, with the
 * bytes written, into the file CRASH_RECORD_LOG (crash_log.h). The calls go on to the C library
 * unchanged; only their outcome is logged, and only when they succeeded.
 *
 * Files are followed by inode, so that a rename or a second name needs no bookkeeping here;
 * descriptors are followed from their open to their close, through dup and fcntl. Folders are
 * named by path. The engine's own system calls go through pointers the dynamic linker resolves,
 * so they come here too. */
#define _GNU_SOURCE
/* The checked inline wrappers of the C library would clash with the functions defined here. */
#undef _FORTIFY_SOURCE
#include "crash_log.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

/* Default visibility keeps the definitions here visible to the dynamic linker, so they stand in
   front of the C library's even when the library is built with hidden symbols by default. */
#define EXPORT __attribute__((visibility("default")))
/* Descriptors numbered at or above this are never followed: tracked, forget, track and
   copy_tracking all ignore them, so writes through them reach the C library without a record. */
#define MAX_FDS 4096

/* One slot per descriptor number. track fills it when a descriptor on a recorded path opens, and
   forget empties it when the descriptor closes or its number is given to another file. */
struct tracked {
    /* Nonzero only while the slot describes a live descriptor; tracked() answers NULL for a slot
       with zero here. */
    int used;
    /* Taken from S_ISDIR at open. Writes through a folder descriptor are passed through without a
       record, and a flush of one is logged as CRASH_SYNC_FOLDER rather than CRASH_SYNC_FILE. */
    int folder;
    /* The inode number fstat gave at open; every record about this descriptor carries it, so later
       renames and second names do not change which file it refers to. */
    uint64_t ino;
    /* A heap copy owned by this slot, holding the cleaned absolute path at open time. forget frees
       it and copy_tracking duplicates it, so each slot frees only its own copy. */
    char* path;
};

/* The recorded folder, cleaned once by start. root_len stays 0 when recording is off, and that
   makes under_root false for every path. */
static char root[PATH_MAX];
static size_t root_len;
/* -1 until start opens the log. recorded_path and crash_record_mark test it, so with the
   environment unset every wrapper only passes its call through. */
static int log_fd = -1;
static struct tracked fds[MAX_FDS];
/* Serializes the descriptor table and the records in the log. It is recursive, so a thread that
   already holds it can take it again without deadlocking. */
static pthread_mutex_t mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

/* The next definition of a symbol: the C library's, or a sanitizer's in front of it. */
static void* next(const char* name) {
    /* RTLD_NEXT looks past this library in lookup order, so the pointer is never one of the
       wrappers here and a wrapper cannot call itself. */
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        /* The message goes out by a raw system call because write is itself wrapped here, and a
           lookup is exactly what just failed. */
        static const char text[] = "recorder: a function of the C library is missing\n";
        syscall(SYS_write, 2, text, sizeof text - 1);
        abort();
    }
    return f;
}
/* Declares a function-local static pointer with the symbol's exact type and fills it on the first
   call. Later calls reuse the stored address. */
#define REAL(name)                                                                                 \
    static __typeof__(&name) real_##name;                                                          \
    if (!real_##name)                                                                              \
    real_##name = (__typeof__(&name))next(#name)

/* ---- paths ---- */

/* `path` made absolute against `dirfd` and cleaned of ".", ".." and doubled slashes, without
 * following links: the workload names the recorded folder as the test does. */
static int resolve(int dirfd, const char* path, char* out) {
    /* Twice PATH_MAX holds a base of up to PATH_MAX joined to a relative path of up to PATH_MAX;
       snprintf cuts off anything longer. */
    char joined[2 * PATH_MAX];
    if (!path)
        return -1;
    /* An absolute path ignores dirfd, as openat does. */
    if (path[0] == '/') {
        snprintf(joined, sizeof joined, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return -1;
        } else {
            /* For a folder descriptor, the base is the link the kernel keeps in /proc for it,
               which is that folder's current absolute path. */
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, sizeof base - 1);
            if (n < 0)
                return -1;
            /* readlink does not terminate the string; the size passed was one less than the
               buffer, so index n is always inside it. */
            base[n] = 0;
        }
        snprintf(joined, sizeof joined, "%s/%s", base, path);
    }
    /* out is rebuilt as "/" plus a component, once per kept component, and len is its length.
       Example: "/a//b/./c/../d" yields "/a", then "/a/b", then "." is skipped, then "/a/b/c", then
       ".." cuts back to "/a/b", and finally "/a/b/d". */
    size_t len = 0;
    const char* p = joined;
    while (*p) {
        while (*p == '/')
            ++p;
        const char* end = p;
        while (*end && *end != '/')
            ++end;
        const size_t n = (size_t)(end - p);
        /* An empty component, from a doubled or trailing slash, and "." both add nothing. */
        const int here = n == 0 || (n == 1 && p[0] == '.');
        if (here) {
            /* nothing to add */
        } else if (n == 2 && p[0] == '.' && p[1] == '.') {
            /* ".." backs over the last component to its slash and then over that slash. At the
               top, len is already 0, so "/.." stays "/". No link is followed, so "l/.." lands in
               l's own folder whatever l points to. */
            while (len > 0 && out[len - 1] != '/')
                --len;
            if (len > 0)
                --len;
        } else {
            /* Keeps room for the terminator. A path that would be too long fails here, so
               recorded_path answers false and the call goes through without a record. */
            if (len + 1 + n >= PATH_MAX)
                return -1;
            out[len++] = '/';
            memcpy(out + len, p, n);
            len += n;
        }
        p = end;
    }
    /* When every component cancels out, the result is the root "/". */
    if (len == 0)
        out[len++] = '/';
    out[len] = 0;
    return 0;
}

/* Matches the root itself or anything below it; checking the next character stops a sibling with a
   longer name from matching. With root "/t/r": "/t/r/f" and "/t/r" match, "/t/rx" does not. */
static int under_root(const char* path) {
    return root_len > 0 && strncmp(path, root, root_len) == 0 &&
           (path[root_len] == '/' || path[root_len] == 0);
}

/* The recorded folder's absolute path of `path`, or nothing when it lies elsewhere. */
static int recorded_path(int dirfd, const char* path, char* out) {
    /* False when recording is off, when resolve fails, or when the path lies outside the root. If
       resolve succeeded, out holds the cleaned path even when the answer is false. */
    return log_fd >= 0 && resolve(dirfd, path, out) == 0 && under_root(out);
}

/* lstat, so a symbolic link yields its own inode. 0 stands for "no such name"; opened relies on
   that to tell whether O_CREAT actually created the file. */
static uint64_t inode_of(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 ? (uint64_t)st.st_ino : 0;
}

/* ---- the log ---- */

static void write_out(const struct iovec* iov, int count) {
    /* The vector is copied so it can be advanced in place after a short write, which means count
       may be at most 4; emit always passes exactly 4. */
    struct iovec rest[4];
    memcpy(rest, iov, sizeof(struct iovec) * (size_t)count);
    int first = 0;
    while (first < count) {
        /* A raw system call, so the wrapped writev here is not entered again and the log's own
           writes are never recorded. */
        const ssize_t n = syscall(SYS_writev, log_fd, rest + first, count - first);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            abort(); /* a log with a gap would give crash states that never were */
        size_t done = (size_t)n;
        /* Skips the pieces a partial write finished, zero-length ones included, then advances into
           the one it cut. Example: with lengths 40, 3, 0 and 10 and a return of 41, the first
           piece is done and the second restarts 1 byte in with 2 bytes left. */
        while (first < count && done >= rest[first].iov_len)
            done -= rest[first++].iov_len;
        if (first < count) {
            rest[first].iov_base = (char*)rest[first].iov_base + done;
            rest[first].iov_len -= done;
        }
    }
}

static void emit(uint32_t op, const char* path, const char* path2, uint64_t ino, uint64_t offset,
                 uint64_t length, uint32_t aux, const void* data, size_t data_bytes) {
    /* The errno of the wrapped call is put back after logging, so the workload sees the real
       call's errno and not one from writing the log. */
    const int saved = errno;
    /* A positional initializer, so its order must follow the field order of struct crash_record in
       crash_log.h. */
    struct crash_record head = {op,
                                aux,
                                path ? (uint32_t)strlen(path) : 0,
                                path2 ? (uint32_t)strlen(path2) : 0,
                                data_bytes,
                                ino,
                                offset,
                                length};
    /* A record is its header, then the two paths with no terminators, then the data; the lengths
       in the header are what separate them. A NULL path goes out as zero bytes. */
    struct iovec iov[4] = {{&head, sizeof head},
                           {(void*)(path ? path : ""), head.path_bytes},
                           {(void*)(path2 ? path2 : ""), head.path2_bytes},
                           {(void*)data, data_bytes}};
    write_out(iov, 4);
    errno = saved;
}

/* Lets a caller place a text marker among the records. text must not be NULL, because strlen is
   taken of it. */
EXPORT void crash_record_mark(const char* text) {
    if (log_fd < 0)
        return;
    pthread_mutex_lock(&mutex);
    emit(CRASH_MARK, NULL, NULL, 0, 0, 0, 0, text, strlen(text));
    pthread_mutex_unlock(&mutex);
}

/* Runs when the library loads. If either variable is missing, or the folder cannot be resolved,
   log_fd stays -1 and every wrapper only passes calls through. */
__attribute__((constructor)) static void start(void) {
    const char* folder = getenv(CRASH_RECORD_ROOT);
    const char* log = getenv(CRASH_RECORD_LOG);
    if (!folder || !log || resolve(AT_FDCWD, folder, root) != 0)
        return;
    root_len = strlen(root);
    /* Raw system calls, because open, fcntl and close are wrapped here. O_APPEND puts each record
       at the end of the file even when another process appends to the same log. */
    const int fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        abort();
    /* Out of the way of the descriptors the workload numbers itself. */
    log_fd = (int)syscall(SYS_fcntl, fd, F_DUPFD_CLOEXEC, 900);
    /* Only the high copy stays open; the first descriptor is closed right away. */
    syscall(SYS_close, fd);
    if (log_fd < 0)
        abort();
}

/* ---- descriptors ---- */

static struct tracked* tracked(int fd) {
    /* NULL for a negative number, a number beyond the table, or a free slot. */
    return fd >= 0 && fd < MAX_FDS && fds[fd].used ? &fds[fd] : NULL;
}

/* Does nothing for an out-of-range number or a free slot, so callers may pass any descriptor
   number. */
static void forget(int fd) {
    if (fd < 0 || fd >= MAX_FDS || !fds[fd].used)
        return;
    free(fds[fd].path);
    fds[fd].path = NULL;
    fds[fd].used = 0;
}

/* Forgets first, so a reused number drops the old path. If fstat fails, the slot stays empty and
   the descriptor goes unfollowed. */
static void track(int fd, const char* path) {
    struct stat st;
    forget(fd);
    if (fd < 0 || fd >= MAX_FDS || fstat(fd, &st) != 0)
        return;
    fds[fd].used = 1;
    fds[fd].folder = S_ISDIR(st.st_mode);
    fds[fd].ino = (uint64_t)st.st_ino;
    fds[fd].path = strdup(path);
}

/* dup2(fd, fd) returns fd unchanged; forgetting the target then would erase the only slot, so
   equal numbers return at once. */
static void copy_tracking(int from, int to) {
    if (from == to)
        return;
    /* The target's old slot is dropped even when the source is untracked, because the target now
       refers to an unfollowed file. */
    forget(to);
    const struct tracked* t = tracked(from);
    if (t && to >= 0 && to < MAX_FDS) {
        /* A copy of the whole struct, followed by a path copy of its own, so the two slots can
           later be forgotten independently. */
        fds[to] = *t;
        fds[to].path = strdup(t->path);
    }
}

/* ---- opening ---- */

typedef int (*openat_fn)(int, const char*, int, ...);

/* Descriptors on paths that are not recorded still have their slot cleared, so a stale slot under
   a reused number cannot cause writes to the new file to be logged. */
static int opened(int dirfd, const char* path, int flags, mode_t mode, openat_fn real) {
    char abs[PATH_MAX];
    if (!recorded_path(dirfd, path, abs)) {
        const int fd = real(dirfd, path, flags, mode);
        if (fd >= 0) {
            pthread_mutex_lock(&mutex);
            forget(fd);
            pthread_mutex_unlock(&mutex);
        }
        return fd;
    }
    /* The lock covers both the existence check and the real open, so no other thread's record can
       fall between them. */
    pthread_mutex_lock(&mutex);
    /* O_TMPFILE is several bits, O_DIRECTORY among them, so all of its bits must be present;
       O_DIRECTORY alone must not count. */
    const int tmpfile = (flags & O_TMPFILE) == O_TMPFILE;
    /* Checked before the open, because afterwards the name exists either way. For O_TMPFILE, abs
       names the folder, so the check is skipped. */
    const int existed = !tmpfile && inode_of(abs) != 0;
    const int fd = real(dirfd, path, flags, mode);
    if (fd >= 0) {
        track(fd, abs);
        const uint64_t ino = fds[fd].ino;
        /* Only one kind of record is logged per open. O_CREAT|O_TRUNC on a missing file logs
           CRASH_CREATE; on an existing file opened for writing it logs CRASH_TRUNCATE; a read-only
           open without creation logs nothing. */
        if (tmpfile)
            emit(CRASH_ANONYMOUS, abs, NULL, ino, 0, 0, 0, NULL, 0);
        else if ((flags & O_CREAT) && !existed)
            emit(CRASH_CREATE, abs, NULL, ino, 0, 0, 0, NULL, 0);
        else if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY)
            emit(CRASH_TRUNCATE, abs, NULL, ino, 0, 0, 0, NULL, 0);
    }
    pthread_mutex_unlock(&mutex);
    return fd;
}

/* The mode is read from the variable arguments only when the flags say one was passed. A mode_t
   arrives promoted to int, so it is read as int. */
static mode_t mode_argument(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

/* open is openat on the working directory. */
#define OPEN(name, at)                                                                             \
    EXPORT int name(const char* path, int flags, ...) {                                            \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        const mode_t mode = mode_argument(flags, ap);                                              \
        va_end(ap);                                                                                \
        REAL(at);                                                                                  \
        return opened(AT_FDCWD, path, flags, mode, real_##at);                                     \
    }
/* open and open64 go to the real openat or openat64 with AT_FDCWD, so the call and resolve
   interpret a relative path against the same working directory. */
OPEN(open, openat)
OPEN(open64, openat64)

#define OPENAT(name)                                                                               \
    EXPORT int name(int dirfd, const char* path, int flags, ...) {                                 \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        const mode_t mode = mode_argument(flags, ap);                                              \
        va_end(ap);                                                                                \
        REAL(name);                                                                                \
        return opened(dirfd, path, flags, mode, real_##name);                                      \
    }
OPENAT(openat)
OPENAT(openat64)

/* The checked variants that fortified callers use when the flags need no mode. */
EXPORT int __open_2(const char* path, int flags) {
    /* These callers pass flags without O_CREAT or O_TMPFILE, so the open wrapper reads no mode,
       and the call is still logged like any other open. */
    return open(path, flags);
}
EXPORT int __open64_2(const char* path, int flags) {
    return open64(path, flags);
}
EXPORT int __openat_2(int dirfd, const char* path, int flags) {
    return openat(dirfd, path, flags);
}
EXPORT int __openat64_2(int dirfd, const char* path, int flags) {
    return openat64(dirfd, path, flags);
}
/* creat is routed through the open wrapper here, so a creation or truncation it causes is logged. */
EXPORT int creat(const char* path, mode_t mode) {
    return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}
EXPORT int creat64(const char* path, mode_t mode) {
    return open64(path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

/* A temporary file the C library made: known only by its descriptor. */
static int made_temporary(int fd) {
    /* Failures and calls made while recording is off return the C library's answer untouched. */
    if (fd < 0 || log_fd < 0)
        return fd;
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    /* The kernel's link is already absolute, so under_root compares it as is, without resolve's
       cleaning. */
    const ssize_t n = readlink(link, path, sizeof path - 1);
    pthread_mutex_lock(&mutex);
    /* Cleared before the root test, so a stale slot is dropped even when the new file lies
       elsewhere. */
    forget(fd);
    if (n > 0) {
        path[n] = 0;
        if (under_root(path)) {
            track(fd, path);
            emit(CRASH_CREATE, path, NULL, fds[fd].ino, 0, 0, 0, NULL, 0);
        }
    }
    pthread_mutex_unlock(&mutex);
    return fd;
}
/* Each generator makes a new file and returns its descriptor; made_temporary logs it as a creation
   when the file lies under the root. */
#define TEMPORARY(name, params, args)                                                              \
    EXPORT int name params {                                                                       \
        REAL(name);                                                                                \
        return made_temporary(real_##name args);                                                   \
    }
TEMPORARY(mkstemp, (char* t), (t))
TEMPORARY(mkstemp64, (char* t), (t))
TEMPORARY(mkostemp, (char* t, int f), (t, f))
TEMPORARY(mkostemp64, (char* t, int f), (t, f))
TEMPORARY(mkstemps, (char* t, int s), (t, s))
TEMPORARY(mkostemps, (char* t, int s, int f), (t, s, f))

/* ---- writing ---- */

static void log_write(const struct tracked* t, int fd, uint64_t offset, int at_position,
                      const void* data, size_t n) {
    /* A write at the current position learns its offset afterwards: the new position minus the
       bytes written. Example: 100 bytes leaving the position at 4196 were written at 4096. With
       O_APPEND this also gives where the bytes landed. */
    if (at_position)
        offset = (uint64_t)lseek(fd, 0, SEEK_CUR) - n;
    emit(CRASH_WRITE, t->path, NULL, t->ino, offset, n, 0, data, n);
}

/* Runs a write on a followed descriptor under the lock, so that the log keeps its order. */
#define WRITE_CALL(fd, call, log)                                                                  \
    do {                                                                                           \
        struct tracked* t = tracked(fd);                                                           \
        if (!t || t->folder)                                                                       \
            return call;                                                                           \
        pthread_mutex_lock(&mutex);                                                                \
        t = tracked(fd);                                                                           \
        const ssize_t n = call;                                                                    \
        if (n > 0 && t)                                                                            \
            log;                                                                                   \
        pthread_mutex_unlock(&mutex);                                                              \
        return n;                                                                                  \
    } while (0)

EXPORT ssize_t write(int fd, const void* buf, size_t count) {
    REAL(write);
    /* write passes 1 for at_position, so log_write ignores the 0 offset given here and derives the
       real one from the position. */
    WRITE_CALL(fd, real_write(fd, buf, count), log_write(t, fd, 0, 1, buf, (size_t)n));
}

/* The caller's offset is logged as given; pwrite leaves the descriptor's position unchanged. */
#define PWRITE(name, off_type)                                                                     \
    EXPORT ssize_t name(int fd, const void* buf, size_t count, off_type offset) {                  \
        REAL(name);                                                                                \
        WRITE_CALL(fd, real_##name(fd, buf, count, offset),                                        \
                   log_write(t, fd, (uint64_t)offset, 0, buf, (size_t)n));                         \
    }
PWRITE(pwrite, off_t)
PWRITE(pwrite64, off64_t)

/* The first `n` bytes of a vector, in one piece. */
static void log_vector(const struct tracked* t, int fd, int64_t offset, const struct iovec* iov,
                       int count, size_t n) {
    /* Only the first n bytes are copied, because a short write may stop partway through the
       vector. Example: with pieces of 10 and 20 bytes and n of 15, all 10 of the first are taken
       and 5 of the second. */
    char* data = malloc(n ? n : 1);
    size_t done = 0;
    for (int i = 0; i < count && done < n; ++i) {
        const size_t part = iov[i].iov_len < n - done ? iov[i].iov_len : n - done;
        memcpy(data + done, iov[i].iov_base, part);
        done += part;
    }
    /* A negative offset marks a write at the current position; writev passes -1 for this. */
    log_write(t, fd, (uint64_t)offset, offset < 0, data, n);
    free(data);
}

EXPORT ssize_t writev(int fd, const struct iovec* iov, int count) {
    REAL(writev);
    /* writev has no offset of its own, so -1 sends log_vector down the current-position path. */
    WRITE_CALL(fd, real_writev(fd, iov, count), log_vector(t, fd, -1, iov, count, (size_t)n));
}
#define PWRITEV(name, off_type)                                                                    \
    EXPORT ssize_t name(int fd, const struct iovec* iov, int count, off_type offset) {             \
        REAL(name);                                                                                \
        WRITE_CALL(fd, real_##name(fd, iov, count, offset),                                        \
                   log_vector(t, fd, (int64_t)offset, iov, count, (size_t)n));                     \
    }
/* The positional vector forms pass their offset through, so a non-negative value is logged as
   given. */
PWRITEV(pwritev, off_t)
PWRITEV(pwritev64, off64_t)
#define PWRITEV2(name, off_type)                                                                   \
    EXPORT ssize_t name(int fd, const struct iovec* iov, int count, off_type offset, int flags) {  \
        REAL(name);                                                                                \
        WRITE_CALL(fd, real_##name(fd, iov, count, offset, flags),                                 \
                   log_vector(t, fd, (int64_t)offset, iov, count, (size_t)n));                     \
    }
PWRITEV2(pwritev2, off_t)
PWRITEV2(pwritev64v2, off64_t)

/* Bytes copied into a followed file by the kernel: read back from the source, which the
 * caller opened for reading, at the place they came from. */
static void log_copy(const struct tracked* t, int in, int64_t in_offset, int64_t out_offset,
                     size_t n) {
    /* The kernel moved the bytes without passing them through this process, so they are read back
       from the source at the offset noted before the call. A short read aborts, since a record
       without its bytes would give a gap in the log. */
    char* data = malloc(n ? n : 1);
    REAL(pread);
    const ssize_t got = real_pread(in, data, n, (off_t)in_offset);
    if (got != (ssize_t)n)
        abort();
    emit(CRASH_WRITE, t->path, NULL, t->ino, (uint64_t)out_offset, n, 0, data, n);
    free(data);
}

/* The offset pointer is read as off64_t or off_t according to the call's width, and is sampled
   before the call moves it. With no pointer, the descriptor's current position is used. */
static int64_t position(int fd, const void* given, int wide) {
    if (given)
        return wide ? *(const off64_t*)given : *(const off_t*)given;
    return (int64_t)lseek(fd, 0, SEEK_CUR);
}

EXPORT ssize_t copy_file_range(int in, off64_t* in_off, int out, off64_t* out_off, size_t len,
                               unsigned flags) {
    REAL(copy_file_range);
    /* Only the destination decides whether the call is recorded; the source only needs to be
       readable for log_copy. */
    const struct tracked* t = tracked(out);
    if (!t)
        return real_copy_file_range(in, in_off, out, out_off, len, flags);
    pthread_mutex_lock(&mutex);
    /* Positions are taken before the copy. Example: with in_off NULL and the source at 500, a copy
       of 200 bytes logs the source's bytes from 500 up to 700. */
    const int64_t from = position(in, in_off, 1), to = position(out, out_off, 1);
    const ssize_t n = real_copy_file_range(in, in_off, out, out_off, len, flags);
    if (n > 0)
        log_copy(t, in, from, to, (size_t)n);
    pthread_mutex_unlock(&mutex);
    return n;
}

/* sendfile has no offset for its output, so the destination offset is always that descriptor's
   current position. */
#define SENDFILE(name, off_type, wide)                                                             \
    EXPORT ssize_t name(int out, int in, off_type* offset, size_t count) {                         \
        REAL(name);                                                                                \
        const struct tracked* t = tracked(out);                                                    \
        if (!t)                                                                                    \
            return real_##name(out, in, offset, count);                                            \
        pthread_mutex_lock(&mutex);                                                                \
        const int64_t from = position(in, offset, wide), to = position(out, NULL, wide);           \
        const ssize_t n = real_##name(out, in, offset, count);                                     \
        if (n > 0)                                                                                 \
            log_copy(t, in, from, to, (size_t)n);                                                  \
        pthread_mutex_unlock(&mutex);                                                              \
        return n;                                                                                  \
    }
SENDFILE(sendfile, off_t, 0)
SENDFILE(sendfile64, off64_t, 1)

/* ---- sizes ---- */

#define FTRUNCATE(name, off_type)                                                                  \
    EXPORT int name(int fd, off_type length) {                                                     \
        REAL(name);                                                                                \
        const struct tracked* t = tracked(fd);                                                     \
        if (!t)                                                                                    \
            return real_##name(fd, length);                                                        \
        pthread_mutex_lock(&mutex);                                                                \
        const int r = real_##name(fd, length);                                                     \
        if (r == 0)                                                                                \
            emit(CRASH_TRUNCATE, t->path, NULL, t->ino, (uint64_t)length, 0, 0, NULL, 0);          \
        pthread_mutex_unlock(&mutex);                                                              \
        return r;                                                                                  \
    }
FTRUNCATE(ftruncate, off_t)
FTRUNCATE(ftruncate64, off64_t)

#define TRUNCATE(name, off_type)                                                                   \
    EXPORT int name(const char* path, off_type length) {                                           \
        REAL(name);                                                                                \
        char abs[PATH_MAX];                                                                        \
        if (!recorded_path(AT_FDCWD, path, abs))                                                   \
            return real_##name(path, length);                                                      \
        pthread_mutex_lock(&mutex);                                                                \
        const int r = real_##name(path, length);                                                   \
        if (r == 0) {                                                                              \
            struct stat st;                                                                        \
            if (stat(abs, &st) == 0)                                                               \
                emit(CRASH_TRUNCATE, abs, NULL, (uint64_t)st.st_ino, (uint64_t)length, 0, 0, NULL, \
                     0);                                                                           \
        }                                                                                          \
        pthread_mutex_unlock(&mutex);                                                              \
        return r;                                                                                  \
    }
TRUNCATE(truncate, off_t)
TRUNCATE(truncate64, off64_t)

/* fallocate answers -1 and errno; posix_fallocate answers the error itself. */
#define ALLOCATE(name, params, args, off_type, mode, ok)                                           \
    EXPORT int name params {                                                                       \
        REAL(name);                                                                                \
        const struct tracked* t = tracked(fd);                                                     \
        if (!t)                                                                                    \
            return real_##name args;                                                               \
        pthread_mutex_lock(&mutex);                                                                \
        const int r = real_##name args;                                                            \
        if (ok)                                                                                    \
            emit(CRASH_ALLOCATE, t->path, NULL, t->ino, (uint64_t)offset, (uint64_t)len,           \
                 (uint32_t)(mode), NULL, 0);                                                       \
        pthread_mutex_unlock(&mutex);                                                              \
        return r;                                                                                  \
    }
ALLOCATE(fallocate, (int fd, int mode, off_t offset, off_t len), (fd, mode, offset, len), off_t,
         mode, r == 0)
ALLOCATE(fallocate64, (int fd, int mode, off64_t offset, off64_t len), (fd, mode, offset, len),
         off64_t, mode, r == 0)
ALLOCATE(posix_fallocate, (int fd, off_t offset, off_t len), (fd, offset, len), off_t, 0, r == 0)
ALLOCATE(posix_fallocate64, (int fd, off64_t offset, off64_t len), (fd, offset, len), off64_t, 0,
         r == 0)

/* ---- flushes ---- */

static int flushed(int fd, int r) {
    /* Takes the real call's result and logs only a success on a followed descriptor. A folder
       descriptor logs a folder sync, any other a file sync. */
    const struct tracked* t = tracked(fd);
    if (r != 0 || !t)
        return r;
    pthread_mutex_lock(&mutex);
    if (t->folder)
        emit(CRASH_SYNC_FOLDER, t->path, NULL, t->ino, 0, 0, 0, NULL, 0);
    else
        emit(CRASH_SYNC_FILE, t->path, NULL, t->ino, 0, 0, 0, NULL, 0);
    pthread_mutex_unlock(&mutex);
    return r;
}

EXPORT int fsync(int fd) {
    REAL(fsync);
    return flushed(fd, real_fsync(fd));
}
/* fdatasync writes the same record as fsync; the log does not tell the two apart. */
EXPORT int fdatasync(int fd) {
    REAL(fdatasync);
    return flushed(fd, real_fdatasync(fd));
}
/* The range and flags are logged as the caller gave them, with the flags in aux. */
EXPORT int sync_file_range(int fd, off64_t offset, off64_t n, unsigned flags) {
    REAL(sync_file_range);
    const int r = real_sync_file_range(fd, offset, n, flags);
    const struct tracked* t = tracked(fd);
    if (r == 0 && t) {
        pthread_mutex_lock(&mutex);
        emit(CRASH_SYNC_RANGE, t->path, NULL, t->ino, (uint64_t)offset, (uint64_t)n, flags, NULL,
             0);
        pthread_mutex_unlock(&mutex);
    }
    return r;
}
/* Logged as a flush of everything only when the descriptor itself is followed; a syncfs through
   any other descriptor leaves no record. */
EXPORT int syncfs(int fd) {
    REAL(syncfs);
    const int r = real_syncfs(fd);
    if (r == 0 && tracked(fd)) {
        pthread_mutex_lock(&mutex);
        emit(CRASH_SYNC_ALL, NULL, NULL, 0, 0, 0, 0, NULL, 0);
        pthread_mutex_unlock(&mutex);
    }
    return r;
}
/* sync flushes every filesystem, so it is logged whenever recording is on. */
EXPORT void sync(void) {
    REAL(sync);
    real_sync();
    if (log_fd >= 0) {
        pthread_mutex_lock(&mutex);
        emit(CRASH_SYNC_ALL, NULL, NULL, 0, 0, 0, 0, NULL, 0);
        pthread_mutex_unlock(&mutex);
    }
}

/* ---- names ---- */

static int renamed(int olddir, const char* from, int newdir, const char* to, unsigned flags,
                   int (*call)(int, const char*, int, const char*, unsigned)) {
    /* Recorded when either name lies under the root, so moves into and out of the recorded folder
       appear too. The inode is looked up after the call, under the new name. */
    char a[PATH_MAX], b[PATH_MAX];
    const int ra = recorded_path(olddir, from, a), rb = recorded_path(newdir, to, b);
    if (!ra && !rb)
        return call(olddir, from, newdir, to, flags);
    pthread_mutex_lock(&mutex);
    const int r = call(olddir, from, newdir, to, flags);
    if (r == 0)
        emit(CRASH_RENAME, a, b, inode_of(b), 0, 0, flags, NULL, 0);
    pthread_mutex_unlock(&mutex);
    return r;
}
/* Flags of 0 go to renameat and any other flags to renameat2; both pointers are looked up on the
   first call. */
static int call_renameat2(int olddir, const char* from, int newdir, const char* to,
                          unsigned flags) {
    REAL(renameat2);
    REAL(renameat);
    return flags ? real_renameat2(olddir, from, newdir, to, flags)
                 : real_renameat(olddir, from, newdir, to);
}
EXPORT int rename(const char* from, const char* to) {
    return renamed(AT_FDCWD, from, AT_FDCWD, to, 0, call_renameat2);
}
EXPORT int renameat(int olddir, const char* from, int newdir, const char* to) {
    return renamed(olddir, from, newdir, to, 0, call_renameat2);
}
EXPORT int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
    return renamed(olddir, from, newdir, to, flags, call_renameat2);
}

/* Recorded only when the new name lies under the root. The old name is logged even when it lies
   elsewhere, and the inode read from the new name is the file both names share. */
static int linked(int olddir, const char* from, int newdir, const char* to, int flags) {
    REAL(linkat);
    char a[PATH_MAX], b[PATH_MAX];
    if (!recorded_path(newdir, to, b))
        return real_linkat(olddir, from, newdir, to, flags);
    /* An old name that cannot be resolved is logged with zero length. */
    if (resolve(olddir, from, a) != 0)
        a[0] = 0;
    pthread_mutex_lock(&mutex);
    const int r = real_linkat(olddir, from, newdir, to, flags);
    if (r == 0)
        emit(CRASH_LINK, a, b, inode_of(b), 0, 0, 0, NULL, 0);
    pthread_mutex_unlock(&mutex);
    return r;
}
EXPORT int link(const char* from, const char* to) {
    return linked(AT_FDCWD, from, AT_FDCWD, to, 0);
}
EXPORT int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
    return linked(olddir, from, newdir, to, flags);
}

/* The record carries inode 0, because the name is gone once the call succeeds; only the path tells
   what was removed. AT_REMOVEDIR decides whether it is logged as a folder or a file removal. */
static int removed(int dirfd, const char* path, int flags) {
    REAL(unlinkat);
    char abs[PATH_MAX];
    if (!recorded_path(dirfd, path, abs))
        return real_unlinkat(dirfd, path, flags);
    pthread_mutex_lock(&mutex);
    const int r = real_unlinkat(dirfd, path, flags);
    if (r == 0)
        emit((flags & AT_REMOVEDIR) ? CRASH_REMOVE_FOLDER : CRASH_UNLINK, abs, NULL, 0, 0, 0, 0,
             NULL, 0);
    pthread_mutex_unlock(&mutex);
    return r;
}
EXPORT int unlink(const char* path) {
    return removed(AT_FDCWD, path, 0);
}
EXPORT int unlinkat(int dirfd, const char* path, int flags) {
    return removed(dirfd, path, flags);
}
EXPORT int rmdir(const char* path) {
    return removed(AT_FDCWD, path, AT_REMOVEDIR);
}

/* The new folder's inode is read after mkdirat succeeds. */
static int made_folder(int dirfd, const char* path, mode_t mode) {
    REAL(mkdirat);
    char abs[PATH_MAX];
    if (!recorded_path(dirfd, path, abs))
        return real_mkdirat(dirfd, path, mode);
    pthread_mutex_lock(&mutex);
    const int r = real_mkdirat(dirfd, path, mode);
    if (r == 0)
        emit(CRASH_MAKE_FOLDER, abs, NULL, inode_of(abs), 0, 0, 0, NULL, 0);
    pthread_mutex_unlock(&mutex);
    return r;
}
EXPORT int mkdir(const char* path, mode_t mode) {
    return made_folder(AT_FDCWD, path, mode);
}
EXPORT int mkdirat(int dirfd, const char* path, mode_t mode) {
    return made_folder(dirfd, path, mode);
}

/* ---- descriptors, continued ---- */

EXPORT int close(int fd) {
    REAL(close);
    /* Closing the log's descriptor reports success but leaves it open, so a workload that closes
       descriptors wholesale does not cut off the log. */
    if (fd == log_fd && fd >= 0)
        return 0; /* the log stays open whatever the workload closes */
    /* The slot is forgotten before the real close, so a number the kernel hands out again right
       after the close starts with an empty slot. */
    if (tracked(fd)) {
        pthread_mutex_lock(&mutex);
        forget(fd);
        pthread_mutex_unlock(&mutex);
    }
    return real_close(fd);
}
EXPORT int close_range(unsigned first, unsigned last, int flags) {
    REAL(close_range);
    const int r = real_close_range(first, last, flags);
    /* CLOSE_RANGE_CLOEXEC only marks descriptors to close on exec, so their slots stay. The loop
       stops at the table's end, which also keeps a last of ~0U from wrapping. Example:
       close_range(3, ~0U, 0) forgets slots 3 up to 4095. */
    if (r == 0 && !(flags & CLOSE_RANGE_CLOEXEC)) {
        pthread_mutex_lock(&mutex);
        for (unsigned fd = first; fd <= last && fd < MAX_FDS; ++fd)
            forget((int)fd);
        pthread_mutex_unlock(&mutex);
    }
    return r;
}
EXPORT int dup(int fd) {
    REAL(dup);
    const int r = real_dup(fd);
    if (r >= 0) {
        pthread_mutex_lock(&mutex);
        /* The new number follows the same file as fd, with its own copy of the path. */
        copy_tracking(fd, r);
        pthread_mutex_unlock(&mutex);
    }
    return r;
}
EXPORT int dup2(int fd, int to) {
    REAL(dup2);
    const int r = real_dup2(fd, to);
    if (r >= 0) {
        pthread_mutex_lock(&mutex);
        /* When fd equals to, copy_tracking returns early and the existing slot stays. */
        copy_tracking(fd, r);
        pthread_mutex_unlock(&mutex);
    }
    return r;
}
EXPORT int dup3(int fd, int to, int flags) {
    REAL(dup3);
    const int r = real_dup3(fd, to, flags);
    if (r >= 0) {
        pthread_mutex_lock(&mutex);
        copy_tracking(fd, r);
        pthread_mutex_unlock(&mutex);
    }
    return r;
}

/* Every command's argument passes as a word: an int, a long or a pointer alike. */
#define FCNTL(name)                                                                                \
    EXPORT int name(int fd, int cmd, ...) {                                                        \
        va_list ap;                                                                                \
        va_start(ap, cmd);                                                                         \
        void* arg = va_arg(ap, void*);                                                             \
        va_end(ap);                                                                                \
        REAL(name);                                                                                \
        const int r = real_##name(fd, cmd, arg);                                                   \
        if (r >= 0 && (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC)) {                                \
            pthread_mutex_lock(&mutex);                                                            \
            copy_tracking(fd, r);                                                                  \
            pthread_mutex_unlock(&mutex);                                                          \
        }                                                                                          \
        return r;                                                                                  \
    }
/* Only F_DUPFD and F_DUPFD_CLOEXEC change the table, by copying the source's slot to the new
   number; every other command passes through untouched. */
FCNTL(fcntl)
FCNTL(fcntl64)
