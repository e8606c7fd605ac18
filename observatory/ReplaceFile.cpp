#include "observatory/ReplaceFile.h"

#include "model/AtomicFile.h"
#include "model/Errors.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string systemError(const std::string &what, const std::string &path, int code) {
    return what + " " + path + " : " + std::strerror(code);
}

// Where the content goes: the name itself, or the end of a chain of the user's own links.
// A link owned by anyone else is refused, wherever it stands in the chain, and so is another
// user's file at its end (root following its own link into another user's folder would take
// the file from its owner).
std::string resolveTarget(const std::string &fileName) {
    std::string current = fileName;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0)
            return current;
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISREG(st.st_mode) && st.st_uid != ::geteuid())
                throw EInOutError("Cannot replace " + current + " : owned by another user", EPERM);
            return current;
        }
        if (st.st_uid != ::geteuid())
            throw EInOutError("Link owned by another user refused: " + current, EPERM);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0)
            throw EInOutError(systemError("Cannot read the link", current, errno), errno);
        std::string next(target, static_cast<std::size_t>(n));
        if (next.front() != '/') {
            const auto slash = current.rfind('/');
            next =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
        }
        current = next;
    }
    throw EInOutError("Too many links: " + fileName, ELOOP);
}

} // namespace

void ReplaceFileContent(const std::string &fileName, const std::string &content, unsigned mode) {
    WriteFileAtomically(resolveTarget(fileName), content, static_cast<int>(mode));
}
