#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <filesystem>

#include "image/DecodedPhotographs.h"
#include "image/ImageFile.h"
#include "image/PhotographSource.h"

namespace {

std::string SaveCard(const QTemporaryDir& dir, const char* name, int w, int h, int shade) {
    QImage card(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            card.setPixel(x, y, qRgb((x * 7 + shade) % 256, (y * 5 + shade) % 256, (x + y) % 256));
    const std::string path = dir.filePath(name).toStdString();
    EXPECT_TRUE(card.save(QString::fromStdString(path), "JPG", 90));
    return path;
}

bool SamePixels(const ImgRGB& a, const ImgRGB& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y).r != b.At(x, y).r || a.At(x, y).g != b.At(x, y).g || a.At(x, y).b != b.At(x, y).b)
                return false;
    return true;
}

bool SameValues(const ImgFLOAT& a, const ImgFLOAT& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

}  // namespace

// A gray load through a source with kept photographs gives the gray decode's very values and
// keeps the colour photograph, which the next colour load takes (the same pixels a decode
// gives, turned alike); once taken it is decoded again.
TEST(DecodedPhotographs, GrayLoadsKeepTheColourPhotographForOneColourLoadWithTheSamePixels) {
    QTemporaryDir dir;
    const std::string first = SaveCard(dir, "a.jpg", 64, 48, 0), second = SaveCard(dir, "b.jpg", 64, 48, 90);
    for (int rotation : {0, 1}) {
        auto kept = std::make_shared<DecodedPhotographs>(size_t(1) << 20);
        const PhotographSource plain({first, second}, rotation);
        const PhotographSource keeping({first, second}, rotation, kept);
        ImgFLOAT gray, plainGray;
        keeping.LoadGray(1, gray);
        plain.LoadGray(1, plainGray);
        EXPECT_TRUE(SameValues(gray, plainGray));
        EXPECT_EQ(kept->BytesKept(), size_t(64 * 48 * 3));
        // A second gray load comes from the kept photograph, with the same values.
        keeping.LoadGray(1, gray);
        EXPECT_TRUE(SameValues(gray, plainGray));

        ImgRGB fromKept, decoded;
        keeping.Load(1, fromKept);
        plain.Load(1, decoded);
        EXPECT_EQ(fromKept.width, rotation ? 48 : 64);
        EXPECT_TRUE(SamePixels(fromKept, decoded));
        EXPECT_EQ(kept->BytesKept(), 0u);
        keeping.Load(1, fromKept);
        EXPECT_TRUE(SamePixels(fromKept, decoded));
        // Another rotation is another photograph.
        keeping.LoadGray(0, gray);
        EXPECT_FALSE(kept->Take(first, 1 - rotation, 0, fromKept));
        EXPECT_TRUE(kept->Take(first, rotation, 0, fromKept));
    }
}

// The budget holds: a photograph that does not fit is not kept (and loads all the same); a
// smaller budget drops what no longer fits; a file changed after its decode is decoded afresh.
TEST(DecodedPhotographs, KeepsWithinItsBudgetAndNeverHandsOutAStalePhotograph) {
    QTemporaryDir dir;
    const std::string first = SaveCard(dir, "a.jpg", 64, 48, 0), second = SaveCard(dir, "b.jpg", 64, 48, 90);
    const size_t one = 64 * 48 * 3;
    auto kept = std::make_shared<DecodedPhotographs>(one + one / 2);
    const PhotographSource keeping({first, second}, 0, kept);
    ImgFLOAT gray;
    keeping.LoadGray(0, gray);
    keeping.LoadGray(1, gray);
    EXPECT_EQ(kept->BytesKept(), one);
    ImgRGB image;
    EXPECT_FALSE(kept->Take(second, 0, 0, image));
    EXPECT_TRUE(kept->HasRoomFor(32, 24));
    EXPECT_FALSE(kept->HasRoomFor(64, 48));
    kept->SetBudget(one / 2);
    EXPECT_EQ(kept->BytesKept(), 0u);

    kept->SetBudget(4 * one);
    keeping.LoadGray(0, gray);
    ASSERT_EQ(kept->BytesKept(), one);
    // The file is replaced by another photograph of another size: the kept one must not be used.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(first)));
    SaveCard(dir, "a.jpg", 40, 30, 50);
    std::filesystem::last_write_time(first, std::filesystem::last_write_time(first) + std::chrono::seconds(5));
    keeping.Load(0, image);
    EXPECT_EQ(image.width, 40);
    EXPECT_EQ(kept->BytesKept(), 0u);
    // A file that went away is unreadable, whatever was kept of it.
    keeping.LoadGray(0, gray);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(first)));
    EXPECT_FALSE(keeping.TryLoad(0, image));
    EXPECT_FALSE(keeping.TryLoadGray(0, gray));
    EXPECT_EQ(kept->BytesKept(), 0u);
}

// A reduced decode made ahead is the one a later reduced load gets (the same pixels as a
// reduced decode then), once; another width is another decode.
TEST(DecodedPhotographs, AReducedDecodeKeptAheadServesOneReducedLoadOfTheSameWidth) {
    QTemporaryDir dir;
    const std::string path = SaveCard(dir, "a.jpg", 640, 480, 30);
    for (int rotation : {0, 3}) {
        auto kept = std::make_shared<DecodedPhotographs>(size_t(1) << 20);
        const PhotographSource plain({path}, rotation);
        const PhotographSource keeping({path}, rotation, kept);
        EXPECT_FALSE(plain.KeepReduced(0, 100));  // nowhere to keep it
        ASSERT_TRUE(keeping.KeepReduced(0, 100));
        EXPECT_EQ(kept->BytesKept(), size_t(160 * 120 * 3));
        ImgRGB early, now;
        EXPECT_FALSE(kept->Take(path, rotation, 200, early));
        keeping.LoadReduced(0, early, 100);
        plain.LoadReduced(0, now, 100);
        EXPECT_EQ(early.width, rotation ? 120 : 160);
        EXPECT_TRUE(SamePixels(early, now));
        EXPECT_EQ(kept->BytesKept(), 0u);
        // Nothing kept for the whole photograph or for a gray load.
        ImgFLOAT gray;
        EXPECT_FALSE(kept->Gray(path, rotation, gray));
        EXPECT_FALSE(keeping.KeepReduced(1, 100));
    }
}
