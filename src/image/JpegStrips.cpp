#include "image/JpegStrips.h"

#include "image/RowImageWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

#include <jpeglib.h>

namespace {

constexpr int kJpegBlock = 16;  // the MCU of chroma halved both ways
constexpr size_t kJpegStripBytes = size_t(3) << 19;
// A narrow image's strips stay short as well: a full disk is learnt of a few strips in.
constexpr size_t kJpegMostStripBlocks = 16;
constexpr int kJpegMaxRestartInterval = 65535;

struct StripErrors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnStripError(j_common_ptr info) {
    auto* errors = reinterpret_cast<StripErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void NoStripMessages(j_common_ptr, int) {}

// The encoder's output into a growing vector. A vector that cannot grow is remembered and the
// rest of the output dropped: nothing may throw through the library.
struct VectorSink {
    jpeg_destination_mgr base;
    std::vector<uint8_t>* bytes;
    size_t used;
    bool overflow;
    uint8_t spill[4096];
};

void PointAtFreeRoom(VectorSink* sink) {
    if (sink->overflow) {
        sink->base.next_output_byte = sink->spill;
        sink->base.free_in_buffer = sizeof(sink->spill);
        return;
    }
    sink->base.next_output_byte = sink->bytes->data() + sink->used;
    sink->base.free_in_buffer = sink->bytes->size() - sink->used;
}

void SinkInit(j_compress_ptr info) {
    auto* sink = reinterpret_cast<VectorSink*>(info->dest);
    sink->used = 0;
    PointAtFreeRoom(sink);
}

boolean SinkEmpty(j_compress_ptr info) {
    auto* sink = reinterpret_cast<VectorSink*>(info->dest);
    if (!sink->overflow) {
        sink->used = sink->bytes->size();
        try {
            sink->bytes->resize(sink->bytes->size() * 2);
        } catch (const std::bad_alloc&) {
            sink->overflow = true;
        }
    }
    PointAtFreeRoom(sink);
    return TRUE;
}

void SinkTerm(j_compress_ptr info) {
    auto* sink = reinterpret_cast<VectorSink*>(info->dest);
    if (!sink->overflow)
        sink->bytes->resize(sink->bytes->size() - sink->base.free_in_buffer);
}

// The largest payload of one marker segment: its length field counts itself.
constexpr size_t kMarkerPayload = 65533;
constexpr char kExifHeader[] = "Exif\0";                       // with the string's own NUL: "Exif\0\0"
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // and its NUL

// The EXIF and XMP segments' payloads, made before the library is called; a block larger than
// one segment is left out (the caller has checked what it hands in: JpegMetadataProblem).
struct MarkerSegments {
    explicit MarkerSegments(const EmbeddedMetadata& metadata) : icc(metadata.icc) {
        if (!metadata.exif.empty() && sizeof(kExifHeader) + metadata.exif.size() <= kMarkerPayload)
            exif = std::string(kExifHeader, sizeof(kExifHeader)) + metadata.exif;
        if (!metadata.xmp.empty() && sizeof(kXmpHeader) + metadata.xmp.size() <= kMarkerPayload)
            xmp = std::string(kXmpHeader, sizeof(kXmpHeader)) + metadata.xmp;
    }
    std::string exif, xmp;
    const std::string& icc;
};

// Right after the start of the image: EXIF, XMP, then the colour profile in as many APP2
// segments as it needs.
void WriteStripMarkers(jpeg_compress_struct* info, const MarkerSegments& segments) {
    for (const std::string* segment : {&segments.exif, &segments.xmp})
        if (!segment->empty())
            jpeg_write_marker(info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment->data()),
                              static_cast<unsigned>(segment->size()));
    if (!segments.icc.empty())
        jpeg_write_icc_profile(info, reinterpret_cast<const JOCTET*>(segments.icc.data()),
                               static_cast<unsigned>(segments.icc.size()));
}

// Every call into the library from one frame of plain C data: the error's jump lands here and
// skips no destructor.
bool CompressStrip(jpeg_compress_struct* info, StripErrors* errors, const uint8_t* rows, int width, int height,
                   ptrdiff_t strideBytes, int quality, const MarkerSegments* segments) {
    if (setjmp(errors->jump))
        return false;
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    info->in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(info);
    // Quality and chroma as Qt's writer, which SaveImageFile uses, sets them: chroma halved both
    // ways at every quality, so that a panorama looks the same whichever way it was written.
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    WriteStripMarkers(info, *segments);
    constexpr int kBatch = 16;
    JSAMPROW batch[kBatch];
    while (info->next_scanline < info->image_height) {
        const int first = static_cast<int>(info->next_scanline);
        const int count = height - first < kBatch ? height - first : kBatch;
        for (int k = 0; k < count; ++k)
            batch[k] = const_cast<JSAMPROW>(rows + (first + k) * strideBytes);
        jpeg_write_scanlines(info, batch, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(info);
    return true;
}

int ReadShort(const std::vector<uint8_t>& b, size_t at) { return (b[at] << 8) | b[at + 1]; }

}  // namespace

std::string JpegMetadataProblem(const EmbeddedMetadata& metadata) {
    if (metadata.exif.size() + sizeof(kExifHeader) > kMarkerPayload)
        return "its EXIF is larger than a JPEG segment holds";
    if (metadata.xmp.size() + sizeof(kXmpHeader) > kMarkerPayload)
        return "its XMP is larger than a JPEG segment holds";
    return std::string();
}

int JpegStripRows(int width) {
    const size_t rowBytes = 3 * static_cast<size_t>(width > 0 ? width : 1);
    size_t blocks = (kJpegStripBytes / rowBytes + kJpegBlock - 1) / kJpegBlock;
    const size_t blocksAcross = (static_cast<size_t>(width > 0 ? width : 1) + kJpegBlock - 1) / kJpegBlock;
    const size_t most = std::min(kJpegMostStripBlocks, kJpegMaxRestartInterval / blocksAcross);
    if (blocks > most)
        blocks = most;
    if (blocks < 1)
        blocks = 1;
    return static_cast<int>(blocks) * kJpegBlock;
}

EncodedJpegStrip EncodeJpegStrip(const uint8_t* rows, int width, int height, ptrdiff_t strideBytes, int quality,
                                 const EmbeddedMetadata& metadata) {
    EncodedJpegStrip strip;
    strip.bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height) / 2 + 4096);
    jpeg_compress_struct info{};
    StripErrors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnStripError;
    errors.base.emit_message = NoStripMessages;
    VectorSink sink{};
    sink.base.init_destination = SinkInit;
    sink.base.empty_output_buffer = SinkEmpty;
    sink.base.term_destination = SinkTerm;
    sink.bytes = &strip.bytes;
    const MarkerSegments segments(metadata);
    jpeg_create_compress(&info);
    info.dest = &sink.base;
    const bool encoded = CompressStrip(&info, &errors, rows, width, height, strideBytes, quality, &segments);
    jpeg_destroy_compress(&info);
    if (!encoded)
        strip.error = errors.message;
    else if (sink.overflow)
        strip.error = "not enough memory for the encoded rows";
    if (!strip.error.empty())
        strip.bytes.clear();
    return strip;
}

bool SplicedJpegStrip(const EncodedJpegStrip& strip, int index, int count, int width, int height, int stripRows,
                      std::vector<uint8_t>& out, std::string* why) {
    const std::vector<uint8_t>& b = strip.bytes;
    out.clear();
    if (count == 1) {
        out = b;
        return true;
    }
    // The segments up to the scan's header; the entropy-coded data runs from there to the
    // end-of-image marker.
    size_t at = 2, sof = 0, sos = 0;
    bool wellFormed = b.size() >= 4 && b[0] == 0xFF && b[1] == 0xD8;
    while (wellFormed && !sos) {
        if (at + 4 > b.size() || b[at] != 0xFF) {
            wellFormed = false;
            break;
        }
        const uint8_t marker = b[at + 1];
        const size_t length = static_cast<size_t>(ReadShort(b, at + 2));
        if (marker == 0xC0)
            sof = at;
        if (marker == 0xDA)
            sos = at;
        if (length < 2 || at + 2 + length > b.size()) {
            wellFormed = false;
            break;
        }
        at += 2 + length;
    }
    wellFormed = wellFormed && sof && sos && b.size() >= at + 2 && b[b.size() - 2] == 0xFF && b[b.size() - 1] == 0xD9;
    if (!wellFormed) {
        *why = "the JPEG encoder's output of a strip could not be read back";
        return false;
    }
    if (index == 0) {
        out.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(sos));
        out[sof + 5] = static_cast<uint8_t>(height >> 8);
        out[sof + 6] = static_cast<uint8_t>(height & 0xFF);
        const int interval = (width + kJpegBlock - 1) / kJpegBlock * (stripRows / kJpegBlock);
        const uint8_t restart[] = {
            0xFF, 0xDD, 0x00, 0x04, static_cast<uint8_t>(interval >> 8), static_cast<uint8_t>(interval & 0xFF)};
        out.insert(out.end(), restart, restart + sizeof(restart));
        out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(sos),
                   b.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        out.push_back(0xFF);
        out.push_back(static_cast<uint8_t>(0xD0 + (index - 1) % 8));
    }
    out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at), b.end() - 2);
    if (index == count - 1) {
        out.push_back(0xFF);
        out.push_back(0xD9);
    }
    return true;
}
