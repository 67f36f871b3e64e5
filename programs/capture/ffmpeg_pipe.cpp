// The ffmpeg child process and the pipe that feeds it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "programs/capture/ffmpeg_pipe.h"
#include "programs/capture/y4m.h"

namespace {
constexpr int kPipeBytes = 1 << 20;  // the most an unprivileged process may ask for, by default
// Atomic: stopFfmpegNow may run in a signal handler on any thread.
std::atomic<pid_t> ffmpegPid{-1};
std::atomic<int> ffmpegInput{-1};

// Reaps the child; describes how it ended unless it exited 0.
bool waitForFfmpeg(char* error, int errorSize) {
    int status = 0;
    pid_t result;
    do result = waitpid(ffmpegPid.load(), &status, 0);
    while (result < 0 && errno == EINTR);
    ffmpegPid = -1;
    if (result < 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "lost track of ffmpeg: %s",
                      std::strerror(errno));
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        std::snprintf(error, static_cast<size_t>(errorSize), "ffmpeg could not be started (exit code 127)");
    else if (WIFEXITED(status))
        std::snprintf(error, static_cast<size_t>(errorSize), "ffmpeg failed with exit code %d",
                      WEXITSTATUS(status));
    else
        std::snprintf(error, static_cast<size_t>(errorSize), "ffmpeg was ended by signal %d",
                      WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return false;
}
}  // namespace

bool startFfmpeg(const char* const* arguments, char* error, int errorSize) {
    int ends[2];
    // Neither end may stay open in the child past exec but the one it reads
    // (as its standard input), or ffmpeg would never see the end.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "cannot make a pipe for ffmpeg: %s",
                      std::strerror(errno));
        return false;
    }
    // A frame of the larger sizes is megabytes: a larger pipe (as far as the
    // system allows; the default is 64 kB) takes it in fewer wake-ups.
    for (int bytes = kPipeBytes; bytes >= 65536 && fcntl(ends[1], F_SETPIPE_SZ, bytes) < 0; bytes /= 2) {
    }
    // The child writes exec's errno here if exec fails; a successful exec
    // closes it, and the parent reads nothing.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "cannot make a pipe for ffmpeg: %s",
                      std::strerror(errno));
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "cannot start ffmpeg: %s",
                      std::strerror(errno));
        for (const int fd : {ends[0], ends[1], report[0], report[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        // Killed with us, even when we are killed by SIGKILL: an encoder
        // left alone would finish a video nobody asked for.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);  // we died before the line above
        // The standard streams are open (main reopens closed ones first), so
        // the reading end is never descriptor 0 already; dup2 leaves the new
        // descriptor without the close-on-exec flag.
        dup2(ends[0], 0);
        dup2(2, 1);
        signal(SIGPIPE, SIG_DFL);  // as any program starts, not as we run
        execvp(arguments[0], const_cast<char* const*>(arguments));
        const int code = errno;
        (void)!write(report[1], &code, sizeof code);
        _exit(127);
    }
    close(ends[0]);
    close(report[1]);
    int code = 0;
    ssize_t got;
    do got = read(report[0], &code, sizeof code);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        close(ends[1]);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        std::snprintf(error, static_cast<size_t>(errorSize), "ffmpeg could not be started: %s", std::strerror(code));
        return false;
    }
    ffmpegPid = pid;
    ffmpegInput = ends[1];
    return true;
}

bool writeToFfmpeg(const uint8_t* bytes, uint64_t count) {
    while (count > 0) {
        const ssize_t written = write(ffmpegInput.load(), bytes, static_cast<size_t>(count));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<uint64_t>(written);
    }
    return true;
}

bool writeRowsToFfmpeg(const PlaneRow* rows, int count) {
    constexpr int kPiecesPerWrite = 1024;  // IOV_MAX on Linux
    iovec pieces[kPiecesPerWrite];
    int next = 0;
    while (next < count) {
        int used = 0;
        for (; next < count && used < kPiecesPerWrite; ++next) {
            uint8_t* bytes = const_cast<uint8_t*>(rows[next].bytes);  // writev only reads
            if (used > 0 && static_cast<uint8_t*>(pieces[used - 1].iov_base) + pieces[used - 1].iov_len == bytes)
                pieces[used - 1].iov_len += rows[next].count;
            else
                pieces[used++] = iovec{bytes, rows[next].count};
        }
        // A partial write leaves the rest of its pieces for the next one.
        iovec* piece = pieces;
        while (used > 0) {
            const ssize_t written = writev(ffmpegInput.load(), piece, used);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return false;
            size_t left = static_cast<size_t>(written);
            while (used > 0 && left >= piece->iov_len) left -= piece->iov_len, ++piece, --used;
            if (used > 0) {
                piece->iov_base = static_cast<uint8_t*>(piece->iov_base) + left;
                piece->iov_len -= left;
            }
        }
    }
    return true;
}

bool finishFfmpeg(char* error, int errorSize) {
    const int input = ffmpegInput.exchange(-1);
    if (input >= 0) close(input);
    if (ffmpegPid < 0) return true;
    return waitForFfmpeg(error, errorSize);
}

void stopFfmpegNow(bool keepPipe) {
    // Killed before its input closes, so that it cannot take the end of the
    // input for the end of the video and finish the file.
    const pid_t pid = ffmpegPid.exchange(-1);
    if (pid > 0) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (keepPipe) return;
    const int input = ffmpegInput.exchange(-1);
    if (input >= 0) close(input);
}

bool programOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    while (*path != '\0') {
        const char* end = std::strchr(path, ':');
        const size_t length = end != nullptr ? static_cast<size_t>(end - path) : std::strlen(path);
        char candidate[4096];
        // An empty entry means the current directory.
        if (length == 0)
            std::snprintf(candidate, sizeof candidate, "./%s", name);
        else
            std::snprintf(candidate, sizeof candidate, "%.*s/%s", static_cast<int>(length), path, name);
        struct stat info;
        if (stat(candidate, &info) == 0 && S_ISREG(info.st_mode) && access(candidate, X_OK) == 0) return true;
        if (end == nullptr) break;
        path = end + 1;
    }
    return false;
}
