#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "image/JpegStrips.h"
#include "image/RowImageWriter.h"

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's extended colour spaces (JCS_EXT_BGR) are needed"
#endif

static_assert(kJpegMaxSide == JPEG_MAX_DIMENSION, "the largest JPEG side is libjpeg's");

namespace {

// Rows are gathered into strips (JpegStrips.h); each full strip is encoded on a thread of its
// own while the caller makes the next rows, and the strips reach the file in order, as many
// at once in the encoders as there are cores.
class JpegRowWriter final : public RowImageWriter {
public:
    JpegRowWriter(PartialFile file, int width, int height, int quality, EmbeddedMetadata metadata)
        : RowImageWriter(std::move(file), width, height, 8), quality_(quality), metadata_(std::move(metadata)),
          stripRows_(JpegStripRows(width)), strips_((height + stripRows_ - 1) / stripRows_),
          inFlight_(static_cast<size_t>(std::max(1u, std::thread::hardware_concurrency()))) {}
    ~JpegRowWriter() override {
        for (std::future<EncodedJpegStrip>& strip : encoding_)
            strip.wait();
    }

protected:
    bool EncodeRows(const uint8_t* first, int count, ptrdiff_t strideBytes) override {
        const size_t rowBytes = 3 * static_cast<size_t>(Width());
        for (int k = 0; k < count; ++k) {
            if (gathered_.empty())
                gathered_.resize(rowBytes * static_cast<size_t>(RowsOfStrip(launched_)));
            std::memcpy(gathered_.data() + rowBytes * static_cast<size_t>(rowsGathered_), first + k * strideBytes,
                        rowBytes);
            if (++rowsGathered_ == RowsOfStrip(launched_) && !Launch())
                return false;
        }
        return true;
    }

    bool EndEncoding() override {
        while (!encoding_.empty())
            if (!AppendOldest())
                return false;
        return true;
    }

private:
    int RowsOfStrip(int index) const { return std::min(stripRows_, Height() - index * stripRows_); }

    // Hands the gathered strip to an encoder, after the strips already encoded (and the oldest
    // one, when every core is encoding) have reached the file.
    bool Launch() {
        while (!encoding_.empty() && (encoding_.size() >= inFlight_ ||
                                      encoding_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready))
            if (!AppendOldest())
                return false;
        const int index = launched_++;
        const int width = Width(), rows = rowsGathered_, quality = quality_;
        const EmbeddedMetadata* metadata = index == 0 ? &metadata_ : &noMetadata_;
        encoding_.push_back(
            std::async(std::launch::async, [pixels = std::move(gathered_), width, rows, quality, metadata] {
                return EncodeJpegStrip(pixels.data(), width, rows, ptrdiff_t(3) * width, quality, *metadata);
            }));
        gathered_ = std::vector<uint8_t>();
        rowsGathered_ = 0;
        return true;
    }

    bool AppendOldest() {
        const EncodedJpegStrip strip = encoding_.front().get();
        encoding_.pop_front();
        const int index = appended_++;
        if (!strip.error.empty())
            return Fail("cannot write " + File().Path() + " (" + strip.error + ")");
        std::string why;
        if (!SplicedJpegStrip(strip, index, strips_, Width(), Height(), stripRows_, spliced_, &why))
            return Fail("cannot write " + File().Path() + " (" + why + ")");
        if (!File().Append(spliced_.data(), spliced_.size(), &why))
            return Fail(why);
        return true;
    }

    const int quality_;
    const EmbeddedMetadata metadata_;
    const EmbeddedMetadata noMetadata_;
    const int stripRows_;
    const int strips_;
    const size_t inFlight_;
    std::vector<uint8_t> gathered_;
    int rowsGathered_ = 0;
    int launched_ = 0;
    int appended_ = 0;
    std::deque<std::future<EncodedJpegStrip>> encoding_;
    std::vector<uint8_t> spliced_;
};

}  // namespace

std::string RowImageWriter::JpegSizeProblem(const std::string& path, int width, int height) {
    if (width <= kJpegMaxSide && height <= kJpegMaxSide)
        return std::string();
    return "cannot write " + path + ": a JPEG is at most " + std::to_string(kJpegMaxSide) +
           " pixels wide and high, and this image is " + std::to_string(width) + " x " + std::to_string(height) +
           "; save it as TIFF (.tif), which has no such limit";
}

std::unique_ptr<RowImageWriter> RowImageWriter::OpenJpeg(const std::string& path, int width, int height,
                                                         const RowWriterOptions& options, std::string* why) {
    if (std::string problem = JpegSizeProblem(path, width, height); !problem.empty()) {
        *why = problem;
        return nullptr;
    }
    if (options.bitsPerChannel != 8) {
        *why = "cannot write " + path + ": JPEG holds 8 bits per channel; save 16 bits as PNG or TIFF";
        return nullptr;
    }
    if (options.quality < 1 || options.quality > 100) {
        *why = "cannot write " + path + ": JPEG quality is 1 to 100, not " + std::to_string(options.quality);
        return nullptr;
    }
    PartialFile file;
    if (!file.Create(path, why))
        return nullptr;
    return std::make_unique<JpegRowWriter>(std::move(file), width, height, options.quality, options.metadata);
}
