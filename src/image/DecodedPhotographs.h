#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "image/ImgTypes.h"

// Photographs decoded by one stage and kept for a later one, up to a number of bytes: the
// features decode every photograph, and the render decodes each again; the photometric fit's
// reduced decodes are made while a core would wait at the end of the features. Each is kept
// as decoded whole (reducedTo 0) or reduced to at least reducedTo pixels wide. A kept photograph is
// only handed out while its file still has the size and the modification time it had when it
// was decoded, so a photograph edited in between is decoded afresh.
class DecodedPhotographs {
public:
    explicit DecodedPhotographs(size_t budgetBytes) : budget(budgetBytes) {}
    DecodedPhotographs(const DecodedPhotographs&) = delete;
    DecodedPhotographs& operator=(const DecodedPhotographs&) = delete;

    // Keeps the photograph decoded from path with the project's rotation when it fits in
    // what is left of the budget (a photograph already kept is replaced); else drops it.
    // Whether it was kept.
    bool Offer(const std::string& path, int rotation, int reducedTo, ImgRGB&& image);
    // Hands a kept photograph over and forgets it; false when none is kept (or its file
    // changed since).
    bool Take(const std::string& path, int rotation, int reducedTo, ImgRGB& target);
    // The gray values of a photograph kept whole (as a gray decode gives them), which stays kept.
    bool Gray(const std::string& path, int rotation, ImgFLOAT& target);

    // Whether a photograph of that size would be kept now.
    bool HasRoomFor(int width, int height) const;

    // A smaller budget drops what no longer fits.
    void SetBudget(size_t bytes);
    void Clear();
    size_t BytesKept() const;

private:
    struct FileStamp {
        std::uintmax_t size = 0;
        std::int64_t modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Kept {
        std::string path;
        int rotation;
        int reducedTo;
        FileStamp stamp;
        ImgRGB image;
        size_t bytes;
    };
    static bool StampOf(const std::string& path, FileStamp& stamp);
    // The entry for path and rotation whose file is unchanged; stale entries go.
    std::list<Kept>::iterator Find(const std::string& path, int rotation, int reducedTo);

    mutable std::mutex mutex;
    std::list<Kept> kept;
    size_t budget;
    size_t bytesKept = 0;
};
