#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/EmbeddedMetadata.h"

// A JPEG encoded in horizontal strips, each on its own thread, and spliced into one file: every
// strip is encoded as a JPEG of its own (the same tables, chroma halved both ways, so its
// height is a multiple of 16 except for the last), and the file carries the first strip's
// headers with the whole image's height, a restart interval of one strip, and the strips'
// entropy-coded data separated by restart markers. A restart resets only the coding of the DC
// differences, so the file decodes to exactly the pixels of one encode of the whole image.

// The height of the strips for an image `width` wide: about a megabyte and a half of pixels, at
// most 256 rows, a multiple of 16 rows, and at most 65,535 blocks of 16 x 16 pixels (the restart
// interval's range).
int JpegStripRows(int width);

// One strip encoded as a whole JPEG, or why it could not be.
struct EncodedJpegStrip {
    std::vector<uint8_t> bytes;
    std::string error;
};
// rows: height rows of width blue-green-red pixels, strideBytes apart. The first strip carries
// the metadata markers.
EncodedJpegStrip EncodeJpegStrip(const uint8_t* rows, int width, int height, ptrdiff_t strideBytes, int quality,
                                 const EmbeddedMetadata& metadata);

// The part of the file that strip `index` of `count` gives: the first strip's headers (with the
// image's height and the restart interval of stripRows rows) and its data; a later strip's
// restart marker and data; the end-of-image marker after the last. A single strip is written as
// it is. False (and why) when a strip is not the JPEG its encoder writes.
bool SplicedJpegStrip(const EncodedJpegStrip& strip, int index, int count, int width, int height, int stripRows,
                      std::vector<uint8_t>& out, std::string* why);
