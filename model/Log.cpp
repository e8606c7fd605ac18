#include "model/Log.h"

#include "model/AtomicFile.h"
#include "model/DateTime.h"
#include "model/Folders.h"
#include "model/Locks.h"
#include "model/NumberText.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

std::string LogFileName() {
    DateParts d = DecodeDate(Now());
    return Format("%d_%.2d_%.2d_log.txt", d.year, d.month, d.day);
}

std::string BuildLogLine(unsigned long threadId, double dateTime, const std::string &message) {
    TimeParts t = DecodeTime(dateTime);
    return "Thrd[" + IntToHex(threadId, 4) + "]: " + DateTimeToStr(dateTime) + "." +
           Format("%.3d", t.millisecond) + " : " + message;
}

unsigned long CurrentThreadId() {
    return static_cast<unsigned long>(::syscall(SYS_gettid));
}

void AppendLogLine(const std::string &fileName, const std::string &line) {
    try {
        // Before the folders are set up (or after they are cleared) there is nowhere to write:
        // a bare name would land in whatever the current folder is.
        if (LogPath.empty())
            return;
        const std::string path = LogPath + fileName;
        const std::string text = line + "\r\n";
        // One write per line with O_APPEND: lines of two processes never interleave either.
        // Only into a regular file of ours, reached as every file the program writes is (a
        // link of the user's is followed, one of another user is not), opened without
        // blocking: a FIFO or a device at the log's name would hold every thread that logs (the
        // main thread among them), and root must never append to another user's file.
        const int fd = OpenWritableFile(path, O_WRONLY | O_APPEND, 0644);
        const char *p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::close(fd);
    } catch (...) {
        // A line that cannot be written is lost without notice: logging runs in error paths.
    }
}

void WriteLogLine(const std::string &fileName, const std::string &message) {
    try {
        const unsigned long threadId = CurrentThreadId();
        if (LogPath.empty())
            return;
        // A plain wait, not EnterLockPumping: the lock covers one open-write-close only, and
        // pumping here would run event handlers from inside whatever code is logging.
        std::lock_guard<std::mutex> lock(CS_Log);
        AppendLogLine(fileName, BuildLogLine(threadId, Now(), message));
    } catch (...) {
        // A line that cannot be written is lost without notice: logging runs in error paths.
    }
}

void LogMessage(const std::string &message) {
    try {
        WriteLogLine(LogFileName(), message);
    } catch (...) {
    }
}

// CS_Log is a global that outlives every thread; nothing else to set up or release. The calls
// mark the module's place in the start-up order.
void LogInit() {}
void LogExit() {}
