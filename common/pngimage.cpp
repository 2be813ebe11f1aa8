#include "pngimage.h"

#include "bigendian.h"
#include "inputfile.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// The most pixels one image may have: 2^28, a 1 GiB RGBA buffer, far above
// any tileset or sheet, and a ceiling on what a decoder or a picture may
// take whatever a file declares.
constexpr uint64_t maxPixels = uint64_t{1} << 28;

// zlib's deflate never compresses better than 1032 to 1, so a file's image
// data can never inflate to more than this many bytes per compressed byte.
constexpr uint64_t deflateMaxRatio = 1032;

// libpng reports a fatal error through this record: the message is kept and
// the call that set the jump returns false. Only plain data lives between
// the jump's setting and a jump back; every C++ object a decode or encode
// fills lives in the caller and is reached through a pointer.
struct PngFailure {
    std::jmp_buf jump;
    char message[160];
};

void onPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    std::longjmp(failure->jump, 1);
}

// Warnings (an unknown chunk, a bad CRC in an ancillary one) change nothing
// that is read, and a tool's messages are its own.
void onPngWarning(png_structp, png_const_charp)
{
}

struct MemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

void readFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "the file ends too early");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// A read structure and its information, destroyed however the read ends.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngFailure failure{};
    MemorySource source;

    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    PngReader(const uint8_t* data, size_t size)
    {
        source.data = data;
        source.size = size;
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning);
        if (png)
            info = png_create_info_struct(png);
        if (!info)
            return;
        png_set_read_fn(png, &source, readFromMemory);
        // No chunk can be longer than the file that holds it, so a length
        // beyond that is refused before libpng allocates for it.
        png_set_chunk_malloc_max(png, size);
    }
    ~PngReader() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
};

bool hasSignature(const uint8_t* data, size_t size)
{
    return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// What a decode fills; the caller's objects, reached through a pointer.
struct DecodeJob {
    PngReader* reader = nullptr;
    RgbaImage* image = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    std::string* why = nullptr;
};

// Checks the header's size against the file before anything is allocated
// and sets the transforms that turn every form into 8-bit RGBA.
bool prepareDecode(DecodeJob& job)
{
    png_structp png = job.reader->png;
    png_infop info = job.reader->info;
    // Only the pixels matter: texts, colour profiles and the rest are passed
    // over unread.
    static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0pCAL\0sCAL\0hIST\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, int(sizeof unused / 5));
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels > maxPixels) {
        *job.why = "image too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        return false;
    }
    // Every row inflates to its filter byte and its samples (an interlaced
    // image's passes together hold no fewer), so a file whose compressed
    // bytes cannot inflate to that much is short or lying about its size.
    const uint64_t rowBytes = (uint64_t{width} * png_get_channels(png, info) * uint64_t(bitDepth) + 7) / 8;
    const uint64_t rawBytes = (rowBytes + 1) * height;
    const uint64_t left = job.reader->source.size - job.reader->source.offset;
    if (rawBytes / deflateMaxRatio > left) {
        *job.why = "damaged PNG image (its data cannot hold " + std::to_string(width) + " x " +
                   std::to_string(height) + " pixels)";
        return false;
    }

    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4) {
        *job.why = "damaged PNG image (unexpected row size)";
        return false;
    }
    if (!makeRgbaImage(*job.image, width, height)) {
        *job.why = "image too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)";
        return false;
    }
    job.rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*job.rows)[y] = job.image->pixels.data() + size_t{y} * width * 4;
    return true;
}

// The one frame that sets libpng's jump: only plain locals here.
bool runDecode(DecodeJob& job)
{
    PngReader& reader = *job.reader;
    if (setjmp(reader.failure.jump)) {
        *job.why = std::string("damaged PNG image (") + reader.failure.message + ")";
        return false;
    }
    if (!prepareDecode(job))
        return false;
    png_read_image(reader.png, job.rows->data());
    png_read_end(reader.png, nullptr);
    return true;
}

struct EncodeJob {
    const RgbaImage* image = nullptr;
    const char* software = nullptr;
    std::vector<uint8_t>* png = nullptr;
    png_structp writer = nullptr;
    png_infop info = nullptr;
    PngFailure failure{};
};

void writeToVector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp)
{
}

bool runEncode(EncodeJob& job)
{
    if (setjmp(job.failure.jump))
        return false;
    png_structp png = job.writer;
    png_infop info = job.info;
    png_set_write_fn(png, job.png, writeToVector, flushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, job.image->width, job.image->height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<png_charp>("Software");
    text.text = const_cast<png_charp>(job.software);
    text.text_length = std::strlen(job.software);
    png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    const size_t rowBytes = size_t{job.image->width} * 4;
    for (uint32_t y = 0; y < job.image->height; ++y)
        png_write_row(png, job.image->pixels.data() + size_t{y} * rowBytes);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool makeRgbaImage(RgbaImage& image, uint32_t width, uint32_t height)
{
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels > maxPixels || pixels * 4 > std::numeric_limits<size_t>::max())
        return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(pixels) * 4, 0);
    return true;
}

bool decodePng(const uint8_t* data, size_t size, RgbaImage& image, std::string& why)
{
    image = RgbaImage();
    if (!hasSignature(data, size)) {
        why = "not a PNG image";
        return false;
    }
    PngReader reader(data, size);
    if (!reader.info) {
        why = "not enough memory to read the image";
        return false;
    }
    std::vector<png_bytep> rows;
    DecodeJob job{&reader, &image, &rows, &why};
    if (runDecode(job))
        return true;
    image = RgbaImage();
    return false;
}

bool readPngFile(const char* path, RgbaImage& image, std::string& why)
{
    image = RgbaImage();
    FileHandle file;
    struct stat info {};
    const OpenResult opened = openRegularFile(path, file, info);
    if (opened == OpenResult::notRegular) {
        why = "not a regular file";
        return false;
    }
    std::string bytes;
    if (opened == OpenResult::failed || !readRestOfFile(file.get(), bytes)) {
        why = std::strerror(errno);
        return false;
    }
    return decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, why);
}

bool encodePng(const RgbaImage& image, const char* software, std::vector<uint8_t>& png, std::string& why)
{
    png.clear();
    if (image.width == 0 || image.height == 0 || image.width > PNG_UINT_31_MAX ||
        image.height > PNG_UINT_31_MAX || image.pixels.size() != size_t{image.width} * image.height * 4) {
        why = "the image has no pixels or the wrong number of them";
        return false;
    }
    EncodeJob job;
    job.image = &image;
    job.software = software;
    job.png = &png;
    job.writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job.failure, onPngError, onPngWarning);
    if (job.writer)
        job.info = png_create_info_struct(job.writer);
    bool written = false;
    if (job.info) {
        written = runEncode(job);
        if (!written)
            why = std::string("PNG encoding failed (") + job.failure.message + ")";
    } else {
        why = "not enough memory to write the image";
    }
    png_destroy_write_struct(job.writer ? &job.writer : nullptr, job.info ? &job.info : nullptr);
    if (!written)
        png.clear();
    return written;
}

bool pngWrittenBy(const uint8_t* data, size_t size, const char* software)
{
    // The chunks before the image data are walked here rather than by
    // libpng, which allocates and clears a text chunk's whole declared
    // length before it finds that the file is shorter.
    if (!hasSignature(data, size))
        return false;
    const std::string wanted = std::string("Software") + '\0' + software;
    size_t at = 8;
    while (size - at >= 12) {
        const uint32_t length = loadBigEndian32(data + at);
        if (length > size - at - 12)
            return false;
        const uint8_t* type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return false;
        if (std::memcmp(type, "tEXt", 4) == 0 && length == wanted.size() &&
            std::memcmp(data + at + 8, wanted.data(), length) == 0 &&
            crc32(0, type, length + 4) == loadBigEndian32(data + at + 8 + length))
            return true;
        at += size_t{length} + 12;
    }
    return false;
}

bool pngFileWrittenBy(const char* path, const char* software)
{
    FileHandle file;
    struct stat info {};
    if (openRegularFile(path, file, info) != OpenResult::opened)
        return false;
    // The mark stands before the image data, where encodePng puts it; the
    // first MiB holds it in any image a tool wrote.
    std::vector<uint8_t> head(size_t{1} << 20);
    const size_t got = std::fread(head.data(), 1, head.size(), file.get());
    return pngWrittenBy(head.data(), got, software);
}

OutputFormat pngOutputFormat(const char* kind, const char* software)
{
    OutputFormat format;
    format.kind = kind;
    format.holds = [software](const char* path) { return pngFileWrittenBy(path, software); };
    return format;
}
