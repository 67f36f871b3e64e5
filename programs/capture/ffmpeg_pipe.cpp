// The ffmpeg child process and the pipe that feeds it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "programs/capture/video_writer.h"

namespace {
pid_t ffmpegPid = -1;
int ffmpegInput = -1;

// Reaps the child; describes how it ended unless it exited 0.
bool waitForFfmpeg(char* error, int errorSize) {
    int status = 0;
    pid_t result;
    do result = waitpid(ffmpegPid, &status, 0);
    while (result < 0 && errno == EINTR);
    ffmpegPid = -1;
    if (result < 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: lost track of ffmpeg: %s",
                      std::strerror(errno));
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: ffmpeg could not be started");
    else if (WIFEXITED(status))
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: ffmpeg failed with exit code %d",
                      WEXITSTATUS(status));
    else
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: ffmpeg was ended by signal %d",
                      WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return false;
}
}  // namespace

bool startFfmpeg(const char* const* arguments, char* error, int errorSize) {
    int ends[2];
    if (pipe(ends) != 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot make a pipe: %s",
                      std::strerror(errno));
        return false;
    }
    // Our end must not stay open in the child, or ffmpeg never sees the end.
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot start ffmpeg: %s",
                      std::strerror(errno));
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        dup2(ends[0], 0);
        close(ends[0]);
        dup2(2, 1);
        execvp(arguments[0], const_cast<char* const*>(arguments));
        const char message[] = "tic-capture: cannot run ffmpeg\n";
        (void)!write(2, message, sizeof message - 1);
        _exit(127);
    }
    close(ends[0]);
    ffmpegPid = pid;
    ffmpegInput = ends[1];
    // If ffmpeg dies, a write must fail with EPIPE instead of killing us.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool writeToFfmpeg(const uint8_t* bytes, uint32_t count) {
    while (count > 0) {
        const ssize_t written = write(ffmpegInput, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<uint32_t>(written);
    }
    return true;
}

bool finishFfmpeg(char* error, int errorSize) {
    if (ffmpegInput >= 0) close(ffmpegInput);
    ffmpegInput = -1;
    if (ffmpegPid < 0) return true;
    return waitForFfmpeg(error, errorSize);
}
