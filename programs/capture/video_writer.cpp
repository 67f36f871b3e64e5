// Picks the format by extension and writes frames as they come: a held
// frame is the same frame written several times, so memory stays at one
// frame whatever the run's length.
#include "programs/capture/video_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "platform/headless/headless.h"
#include "programs/capture/ffmpeg_pipe.h"
#include "programs/capture/frame_rate.h"
#include "programs/capture/output_files.h"
#include "programs/capture/y4m.h"

namespace {
VideoFormat openFormat;
bool videoOpen;
OutputFile videoFile;  // written under its temporary name until complete
std::FILE* y4mFile;
uint64_t framesWritten;
OutputSize frameSize;
// What ffmpeg reads: frameSize, or the window's size where ffmpeg scales.
OutputSize pipedSize;
FrameRate frameRate;
std::vector<uint8_t> heldRgb;        // .mkv: the picture held, at the size piped
const ScaledPlanesPlan* planesPlan;  // 4:2:0: the window image into the planes
YuvMatrix matrix;
// "FRAME\n" and the planes of the frame being written, made once when the
// video is opened.
std::vector<uint8_t> y4mFrame;
// ffmpeg's 4:2:0 formats: where the held frame's rows are, a repeated row
// written from the row it repeats, not copied first.
std::vector<PlaneRow> heldRows;

bool endsWith(const char* text, const char* suffix) {
    const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
    if (length < suffixLength) return false;
    for (size_t i = 0; i < suffixLength; ++i) {
        char c = text[length - suffixLength + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// ffmpeg's reason, in a line that names the video.
void nameTheVideo(char* error, int errorSize) {
    char reason[256];
    std::snprintf(reason, sizeof reason, "%s", error);
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", videoFile.finalPath,
                  reason);
}

// What ffmpeg is handed where its nearest-neighbour scale and black padding
// make the very frames the tool would make at the video's size, so that
// fewer bytes cross the pipe (a twentieth at 4K): the window's picture
// where each window pixel is a whole number of pixels (N even), ffmpeg
// scaling and padding it; else the picture alone, unpadded, ffmpeg padding
// it. For 4:2:0 each 2 x 2 block of the video must lie inside one frame
// pixel or the padding for the first, and inside the picture or the
// padding for both: the offsets even. A card's chroma is its window's, all
// greys, 128 however its pixels are summed. Checked against ffmpeg's
// filters at every such size. Otherwise the video's own size.
OutputSize pipedSizeFor(VideoFormat format, const OutputSize& size) {
    if (format == VideoFormat::y4m || size.asWindow()) return size;
    if (format != VideoFormat::mkv && (size.left % 2 != 0 || size.top % 2 != 0)) return size;
    if (size.scale % 2 == 0) return OutputSize{};
    OutputSize picture;
    picture.scale = size.scale;
    picture.width = kClientWidth / 2 * size.scale;
    picture.height = kClientHeight / 2 * size.scale;
    return picture;
}

// "scale=3200:2000:flags=neighbor,pad=3840:2160:320:80", each part only
// where it does something: the piped size into the video's.
void formatScaleFilter(char* out, size_t outSize, const OutputSize& piped, const OutputSize& size) {
    const int32_t width = kClientWidth / 2 * size.scale, height = kClientHeight / 2 * size.scale;
    int length = 0;
    if (piped.width != width) length = std::snprintf(out, outSize, "scale=%d:%d:flags=neighbor", width, height);
    if (width != size.width || height != size.height)
        std::snprintf(out + length, outSize - static_cast<size_t>(length), "%spad=%d:%d:%d:%d", length > 0 ? "," : "",
                      size.width, size.height, size.left, size.top);
}

// One line naming what could not be had.
bool noMemoryFor(const char* path, uint64_t bytes, char* error, int errorSize) {
    std::snprintf(error, static_cast<size_t>(errorSize),
                  "tic-capture: cannot write %s: not enough memory for its frames (%llu bytes)", path,
                  static_cast<unsigned long long>(bytes));
    return false;
}

bool openY4m(int fd, char* error, int errorSize) {
    y4mFile = fdopen(fd, "wb");
    if (y4mFile == nullptr) {
        std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", videoFile.finalPath,
                      std::strerror(errno));
        close(fd);
        return false;
    }
    char header[128];
    const int length = formatY4mHeader(header, sizeof header, frameSize.width, frameSize.height, frameRate);
    if (std::fwrite(header, 1, static_cast<size_t>(length), y4mFile) == static_cast<size_t>(length)) return true;
    std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s", videoFile.finalPath,
                  std::strerror(errno));
    std::fclose(y4mFile);
    return false;
}

// ffmpeg writes the temporary file (whose name starts with "./" where the
// final one starts with '-', which ffmpeg would read as an option); the
// container is named, as the temporary name's ending does not tell it.
bool startEncoder(const char* output, VideoFormat format, char* error, int errorSize) {
    static char size[32], rate[32], filter[96];
    std::snprintf(size, sizeof size, "%dx%d", pipedSize.width, pipedSize.height);
    std::snprintf(rate, sizeof rate, "%u/%u", frameRate.numerator, frameRate.denominator);
    // 51 for a scaled .webm with its colour tags (the end marker included), the most of any format.
    const char* arguments[64];
    int n = 0;
    for (const char* argument : {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-y", "-f", "rawvideo"})
        arguments[n++] = argument;
    // The 4:2:0 formats get the planes the .y4m writer makes (studio range,
    // BT.601 or BT.709 by the height), so that ffmpeg only encodes; the
    // master gets RGB. Every stream says its colours (sRGB's primaries,
    // which are BT.709's), so that no player guesses.
    const bool hd = matrix == YuvMatrix::bt709;
    const char* const colours420[] = {"-color_range", "tv", "-colorspace", hd ? "bt709" : "smpte170m",
                                      "-color_primaries", "bt709", "-color_trc", "bt709"};
    const char* const coloursRgb[] = {"-color_range", "pc", "-colorspace", "rgb", "-color_primaries", "bt709",
                                      "-color_trc", "iec61966-2-1"};
    auto addColours = [&] {
        for (const char* argument : format == VideoFormat::mkv ? coloursRgb : colours420) arguments[n++] = argument;
    };
    for (const char* argument : {"-pix_fmt", format == VideoFormat::mkv ? "rgb24" : "yuv420p"}) arguments[n++] = argument;
    addColours();
    for (const char* argument : {"-s", static_cast<const char*>(size), "-framerate", static_cast<const char*>(rate),
                                 "-i", "pipe:0"})
        arguments[n++] = argument;
    if (pipedSize.width != frameSize.width || pipedSize.height != frameSize.height) {
        formatScaleFilter(filter, sizeof filter, pipedSize, frameSize);
        arguments[n++] = "-vf";
        arguments[n++] = filter;
    }
    if (format == VideoFormat::mkv) {
        // Lossless: FFV1 on planar RGB, every frame a key frame, so any
        // frame decodes alone to the bytes the window showed.
        for (const char* argument : {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slicecrc", "1", "-pix_fmt", "gbrp"})
            arguments[n++] = argument;
        addColours();
        for (const char* argument : {"-f", "matroska", output}) arguments[n++] = argument;
        arguments[n] = nullptr;
        return startFfmpeg(arguments, error, errorSize);
    }
    if (format == VideoFormat::mp4) {
        for (const char* argument : {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-movflags", "+faststart"})
            arguments[n++] = argument;
    } else {
        for (const char* argument : {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "-deadline", "good",
                                     "-cpu-used", "4", "-row-mt", "1"})
            arguments[n++] = argument;
    }
    for (const char* argument : {"-pix_fmt", "yuv420p"}) arguments[n++] = argument;
    addColours();
    for (const char* argument : {"-f", format == VideoFormat::mp4 ? "mp4" : "webm"}) arguments[n++] = argument;
    arguments[n++] = output;
    arguments[n] = nullptr;
    return startFfmpeg(arguments, error, errorSize);
}
}  // namespace

namespace {
const struct {
    const char* extension;
    VideoFormat format;
} kExtensions[] = {
    {".y4m", VideoFormat::y4m}, {".mp4", VideoFormat::mp4}, {".webm", VideoFormat::webm}, {".mkv", VideoFormat::mkv},
};
}  // namespace

const char* videoFormatExtension(VideoFormat format) {
    for (const auto& entry : kExtensions)
        if (entry.format == format) return entry.extension;
    return "";
}

bool videoFormatForPath(const char* path, VideoFormat& format) {
    for (const auto& entry : kExtensions) {
        if (endsWith(path, entry.extension)) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

bool videoFormatNeedsFfmpeg(VideoFormat format) { return format != VideoFormat::y4m; }

bool videoFormatIs420(VideoFormat format) { return format != VideoFormat::mkv; }

bool openVideo(const char* path, VideoFormat format, const OutputSize& size, FrameRate rate, char* error,
               int errorSize) {
    frameSize = size;
    pipedSize = pipedSizeFor(format, size);
    frameRate = rate;
    matrix = yuvMatrixForHeight(size.height);
    // Every buffer of the run's frames is taken here, before the run, of
    // the size that is piped.
    const OutputSize& piped = pipedSize;
    try {
        if (format != VideoFormat::mkv) {
            y4mFrame.assign(kY4mFrameMarkerBytes + y4mPlaneBytes(piped.width, piped.height), 0);
            heldRows.assign(static_cast<size_t>(y4mRowCount(piped.height)), PlaneRow{nullptr, 0});
            // Until a frame is held, each row is its own place (zeros).
            const uint8_t* at = y4mFrame.data() + kY4mFrameMarkerBytes;
            for (int i = 0; i < y4mRowCount(piped.height); ++i) {
                const auto count = static_cast<uint32_t>(i < piped.height ? piped.width : piped.width / 2);
                heldRows[static_cast<size_t>(i)] = PlaneRow{at, count};
                at += count;
            }
            std::memcpy(y4mFrame.data(), "FRAME\n", kY4mFrameMarkerBytes);
        } else {
            heldRgb.assign(piped.imageBytes(), 0);
        }
    } catch (const std::bad_alloc&) {
        return noMemoryFor(path,
                           format != VideoFormat::mkv ? kY4mFrameMarkerBytes + y4mPlaneBytes(piped.width, piped.height)
                                                      : piped.imageBytes(),
                           error, errorSize);
    }
    planesPlan = format != VideoFormat::mkv ? planScaledPlanes(piped) : nullptr;
    if (format != VideoFormat::mkv && planesPlan == nullptr)
        return noMemoryFor(path, static_cast<uint64_t>(piped.width + piped.height) * 2, error, errorSize);
    // ffmpeg opens the file itself, by its name.
    const int fd = createOutputFile(videoFile, path, error, errorSize, format == VideoFormat::y4m);
    if (fd < 0) return false;
    bool started;
    if (format == VideoFormat::y4m) {
        started = openY4m(fd, error, errorSize);
    } else {
        started = startEncoder(videoFile.temporaryPath, format, error, errorSize);
        if (!started) nameTheVideo(error, errorSize);
    }
    if (!started) {
        discardOutputFile(videoFile);
        return false;
    }
    videoOpen = true;
    openFormat = format;
    framesWritten = 0;
    return true;
}

void holdVideoFrame(const uint8_t* window) {
    if (openFormat == VideoFormat::mkv)
        scaleWindowImage(window, pipedSize, heldRgb.data());
    else if (openFormat == VideoFormat::y4m)  // through stdio's buffer, which copies anyway
        convertWindowToY4mPlanes(window, *planesPlan, y4mFrame.data() + kY4mFrameMarkerBytes, matrix);
    else
        convertWindowToY4mRows(window, *planesPlan, y4mFrame.data() + kY4mFrameMarkerBytes, matrix, heldRows.data());
}

void holdVideoFrameOf(const uint8_t* frame, const uint8_t* palette) {
    convertFrameToY4mRows(frame, palette, *planesPlan, y4mFrame.data() + kY4mFrameMarkerBytes, matrix,
                          openFormat == VideoFormat::y4m ? nullptr : heldRows.data());
}

bool videoTakesFrames() { return videoOpen && openFormat != VideoFormat::mkv; }

bool repeatHeldVideoFrame(uint32_t repeat, char* error, int errorSize) {
    // What the encoder takes: "FRAME\n" and the planes for .y4m, the planes'
    // rows alone for ffmpeg's 4:2:0 formats, RGB for .mkv.
    const bool y4m = openFormat == VideoFormat::y4m, mkv = openFormat == VideoFormat::mkv;
    for (uint32_t i = 0; i < repeat; ++i) {
        if (y4m && std::fwrite(y4mFrame.data(), y4mFrame.size(), 1, y4mFile) != 1) {
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s",
                          videoFile.finalPath, std::strerror(errno));
            return false;
        }
        if (!y4m && !(mkv ? writeToFfmpeg(heldRgb.data(), heldRgb.size())
                          : writeRowsToFfmpeg(heldRows.data(), static_cast<int>(heldRows.size())))) {
            // ffmpeg has stopped reading; how it ended says why.
            if (finishFfmpeg(error, errorSize))
                std::snprintf(error, static_cast<size_t>(errorSize), "ffmpeg stopped taking frames");
            nameTheVideo(error, errorSize);
            return false;
        }
        ++framesWritten;
    }
    return true;
}

bool closeVideo(char* error, int errorSize) {
    if (!videoOpen) return true;
    videoOpen = false;
    bool written;
    if (openFormat != VideoFormat::y4m) {
        written = finishFfmpeg(error, errorSize);
        if (!written) nameTheVideo(error, errorSize);
    } else {
        written = std::fflush(y4mFile) == 0 && std::ferror(y4mFile) == 0;
        int code = errno;
        if (std::fclose(y4mFile) != 0 && written) written = false, code = errno;
        if (!written)
            std::snprintf(error, static_cast<size_t>(errorSize), "tic-capture: cannot write %s: %s",
                          videoFile.finalPath, std::strerror(code));
    }
    if (!written) {
        discardOutputFile(videoFile);
        return false;
    }
    return completeOutputFile(videoFile, error, errorSize);
}

void abandonVideoNow() { stopFfmpegNow(true); }

void abandonVideo() {
    if (!videoOpen) return;
    videoOpen = false;
    if (openFormat == VideoFormat::y4m) std::fclose(y4mFile);
    else stopFfmpegNow();
    discardOutputFile(videoFile);
}

bool videoIsOpen() { return videoOpen; }

uint64_t videoFramesWritten() { return framesWritten; }
