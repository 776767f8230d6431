/* The log the recorder writes and the replayer reads: one record per operation that changes what
 * a disk could hold after a power cut, in the order the process made them. Shared by C (the
 * recorder) and C++ (the replayer). */
#pragma once

#include <stdint.h>

/* The test names the recorded folder and the log through these; the program never reads them. */
#define CRASH_RECORD_ROOT "CRASH_RECORD_ROOT"
#define CRASH_RECORD_LOG "CRASH_RECORD_LOG"
/* The recorder's function a workload finds with dlsym to put a line of its own into the log. */
#define CRASH_RECORD_MARK "crash_record_mark"

enum crash_op {
    CRASH_CREATE = 1,    /* path: a new file's name; ino: its inode */
    CRASH_ANONYMOUS,     /* ino: a file without a name (O_TMPFILE) */
    CRASH_TRUNCATE,      /* ino, offset: the new size */
    CRASH_WRITE,         /* ino, offset, data */
    CRASH_ALLOCATE,      /* ino, offset, length, aux: fallocate's mode */
    CRASH_SYNC_FILE,     /* ino: fsync or fdatasync of a file */
    CRASH_SYNC_RANGE,    /* ino: sync_file_range, which promises nothing after a power cut */
    CRASH_SYNC_FOLDER,   /* path: fsync of a folder */
    CRASH_SYNC_ALL,      /* sync or syncfs */
    CRASH_RENAME,        /* path → path2; aux: renameat2's flags; ino: the inode moved */
    CRASH_LINK,          /* path2: the new name of inode ino (path: the source as given) */
    CRASH_UNLINK,        /* path */
    CRASH_MAKE_FOLDER,   /* path */
    CRASH_REMOVE_FOLDER, /* path */
    CRASH_MARK           /* data: the workload's text */
};

struct crash_record {
    uint32_t op;
    uint32_t aux;
    uint32_t path_bytes;
    uint32_t path2_bytes;
    uint64_t data_bytes;
    uint64_t ino;
    uint64_t offset;
    uint64_t length;
    /* followed by path, path2 and data, without terminating zeros */
};
