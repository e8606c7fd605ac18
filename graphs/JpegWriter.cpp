#include "graphs/JpegWriter.h"

#include "model/AtomicFile.h"
#include "model/Errors.h"
#include "model/NumberText.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// libjpeg's own error handler calls exit(); ours jumps back to the encoder with the message.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onJpegError(j_common_ptr cinfo) {
    auto *manager = reinterpret_cast<JpegErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

void onJpegMessage(j_common_ptr, int) {
    // Warnings and traces are not shown.
}

// Everything libjpeg touches lives outside the function that calls setjmp, so no C++ object
// with a destructor is skipped by the jump.
struct EncoderState {
    jpeg_compress_struct cinfo;
    JpegErrorManager error;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
};

bool encode(EncoderState &s, const QImage &rgb, int quality) {
    s.cinfo.err = jpeg_std_error(&s.error.base);
    s.error.base.error_exit = onJpegError;
    s.error.base.emit_message = onJpegMessage;
    s.error.message[0] = '\0';
    if (setjmp(s.error.jump)) {
        jpeg_destroy_compress(&s.cinfo);
        return false;
    }
    jpeg_create_compress(&s.cinfo);
    jpeg_mem_dest(&s.cinfo, &s.buffer, &s.size);
    s.cinfo.image_width = static_cast<JDIMENSION>(rgb.width());
    s.cinfo.image_height = static_cast<JDIMENSION>(rgb.height());
    s.cinfo.input_components = 3;
    s.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, quality, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(s.cinfo.next_scanline)));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    jpeg_destroy_compress(&s.cinfo);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeJpeg(const QImage &image, int quality) {
    if (quality < 1 || quality > 100)
        throw ERangeError(Format("JPEG quality %d is outside 1..100", quality));
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    EncoderState state{};
    const bool ok = encode(state, rgb, quality);
    std::vector<std::uint8_t> bytes;
    if (ok && state.buffer != nullptr)
        bytes.assign(state.buffer, state.buffer + state.size);
    std::free(state.buffer);
    if (!ok)
        throw Exception(std::string("JPEG error: ") + state.error.message);
    return bytes;
}

void SaveImageToJpeg(const QImage &image, const std::string &fileName, int quality) {
    // Through a temporary file and a rename: an upload never reads half an image. Readable by
    // all, since images are meant to be published.
    WriteFileAtomically(fileName, EncodeJpeg(image, quality), 0644);
}
