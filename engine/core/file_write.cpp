/*
 * Replaces or extends files through direct POSIX calls. Both entry points carry an ok flag and a
 * reason through their steps: the first recorded failure stops the later writing steps, the
 * descriptor is still closed, and the reason goes into the caller's error, which is left untouched
 * on success.
 */
#include "engine/core/file_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::string failure(const std::string& path, const std::string& why) {
    return path + ": could not be written (" + why + ")";
}

// Writes all of `bytes` to `fd`; the system's reason on failure.
bool writeAll(int fd, std::string_view bytes, std::string& why) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal arrived before any byte was taken, so the same range is offered again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "short write";
            return false;
        }
        // The system may take only part: if 4 of 10 bytes went out, the next call starts at byte 4
        // with the remaining 6.
        done += size_t(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    // Kept between calls: the game saves its progress during play, where a frame should not allocate.
    thread_local std::string tmp;
    tmp.assign(path).append(".tmp");
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    std::string why;
    bool ok = writeAll(fd, bytes, why);
    // Synced before the rename; otherwise a crash could leave the final name on a file whose bytes
    // never reached the disk.
    if (ok && ::fsync(fd) != 0) ok = false, why = std::strerror(errno);
    // The close runs even after a failure, and testing ok keeps the earlier reason from being
    // overwritten.
    if (::close(fd) != 0 && ok) ok = false, why = std::strerror(errno);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false, why = std::strerror(errno);
    if (!ok) {
        ::unlink(tmp.c_str());
        error = failure(path, why);
    }
    return ok;
}

bool appendLineToFile(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = failure(path, errno == ELOOP ? "it is a link" : std::strerror(errno));
        return false;
    }
    struct stat st {};
    std::string why;
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) ok = false, why = "not a regular file";
    std::string out(bytes);
    // Starts as a newline so that an empty file gets no blank first line.
    char last = '\n';
    if (ok && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') out.insert(out.begin(), '\n');
    ok = ok && writeAll(fd, out, why);
    if (ok) ::fsync(fd);
    if (::close(fd) != 0 && ok) ok = false, why = std::strerror(errno);
    if (!ok) error = failure(path, why);
    return ok;
}

}  // namespace engine
