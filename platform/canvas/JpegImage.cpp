#include "JpegImage.h"

#include "BmpImage.h"
#include "OndaError.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// libjpeg's header needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace Jpeg {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours jumps back
// to the function that set Jump, keeping the message; the objects with destructors live in
// the callers of those functions, never in a frame the jump leaves. Warnings (damage libjpeg
// steps over) are dropped.
struct TErrorManager {
    jpeg_error_mgr Base; // first: libjpeg holds a pointer to it
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// A progressive picture is decoded scan by scan; a file of endless tiny scans would keep the
// decoder busy for minutes, so more scans than any real picture has stop it.
constexpr int MaxScans = 1000;

void OnError(j_common_ptr info) {
    TErrorManager* manager = reinterpret_cast<TErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->Message);
    std::longjmp(manager->Jump, 1);
}

void OnMessage(j_common_ptr) {}

void OnProgress(j_common_ptr info) {
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans) {
        TErrorManager* manager = reinterpret_cast<TErrorManager*>(info->err);
        std::snprintf(manager->Message, sizeof manager->Message, "it has more than %d scans", MaxScans);
        std::longjmp(manager->Jump, 1);
    }
}

void Prepare(TErrorManager& error, j_common_ptr info) {
    info->err = jpeg_std_error(&error.Base);
    error.Base.error_exit = OnError;
    error.Base.output_message = OnMessage;
    error.Message[0] = '\0';
}

// Decodes into image; false with the reason in error's Message. Between setjmp and the end
// only libjpeg calls and plain values: a jump leaves no destructor behind.
bool ReadPicture(const QByteArray* bytes, jpeg_decompress_struct* info, TErrorManager* error,
                 jpeg_progress_mgr* progress, QImage* image) {
    if (setjmp(error->Jump)) return false;
    jpeg_create_decompress(info);
    info->progress = progress;
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes->constData()),
                 static_cast<unsigned long>(bytes->size()));
    jpeg_read_header(info, TRUE);
    const qint64 width = info->image_width, height = info->image_height;
    if (!Bmp::WithinLimits(width, height)) {
        std::snprintf(error->Message, sizeof error->Message, "it is larger (%lld x %lld pixels) than a picture can be",
                      static_cast<long long>(width), static_cast<long long>(height));
        return false;
    }
    QImage::Format format = QImage::Format_RGB888;
    if (info->jpeg_color_space == JCS_GRAYSCALE) {
        info->out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
    } else if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
        // Four bytes a pixel, made RGB in place once decoded.
        info->out_color_space = JCS_CMYK;
        format = QImage::Format_RGB32;
    } else {
        info->out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(info);
    *image = QImage(int(info->output_width), int(info->output_height), format);
    if (image->isNull() || int64_t(info->output_components) * info->output_width > image->bytesPerLine()) {
        std::snprintf(error->Message, sizeof error->Message, "its pixels cannot be held");
        return false;
    }
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = image->scanLine(int(info->output_scanline));
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

// CMYK pixels as decoded (C, M, Y, K bytes in each 32-bit pixel) made RGB in place. Files
// with the Adobe marker hold the inks inverted, as nearly all CMYK JPEG files do.
void CmykToRgb(QImage& image, bool inverted) {
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(row);
        for (int x = 0; x < image.width(); ++x) {
            int c = row[4 * x], m = row[4 * x + 1], yellow = row[4 * x + 2], k = row[4 * x + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yellow = 255 - yellow;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, yellow * k / 255);
        }
    }
}

bool WritePicture(const QImage* source, int quality, jpeg_compress_struct* info, TErrorManager* error,
                  unsigned char** buffer, unsigned long* size) {
    if (setjmp(error->Jump)) return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, buffer, size);
    const bool grey = source->format() == QImage::Format_Grayscale8;
    info->image_width = JDIMENSION(source->width());
    info->image_height = JDIMENSION(source->height());
    info->input_components = grey ? 1 : 3;
    info->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(source->constScanLine(int(info->next_scanline)));
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

} // namespace

QImage Decode(const QByteArray& bytes) {
    jpeg_decompress_struct info{};
    TErrorManager error{};
    Prepare(error, reinterpret_cast<j_common_ptr>(&info));
    jpeg_progress_mgr progress{};
    progress.progress_monitor = OnProgress;
    QImage image;
    const bool read = ReadPicture(&bytes, &info, &error, &progress, &image);
    const bool cmyk = info.out_color_space == JCS_CMYK, inverted = info.saw_Adobe_marker;
    jpeg_destroy_decompress(&info);
    if (!read) throw EOndaError(QStringLiteral("The picture cannot be read: %1.").arg(QString::fromLatin1(error.Message)));
    if (cmyk) CmykToRgb(image, inverted);
    return image;
}

QByteArray Encode(const QImage& image, int quality) {
    if (image.isNull()) throw EOndaError(QStringLiteral("The picture cannot be written: it is empty."));
    const QImage source = image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    TErrorManager error{};
    Prepare(error, reinterpret_cast<j_common_ptr>(&info));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = WritePicture(&source, std::clamp(quality, 1, 100), &info, &error, &buffer, &size);
    jpeg_destroy_compress(&info);
    QByteArray bytes;
    if (written) bytes = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    if (!written) throw EOndaError(QStringLiteral("The picture cannot be written: %1.").arg(QString::fromLatin1(error.Message)));
    return bytes;
}

} // namespace Jpeg
