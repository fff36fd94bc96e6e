#include "image/DecodedPhotographs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

bool DecodedPhotographs::StampOf(const std::string& path, FileStamp& stamp) {
    std::error_code error;
    const std::filesystem::path file(path);
    stamp.size = std::filesystem::file_size(file, error);
    if (error)
        return false;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return false;
    stamp.modified = modified.time_since_epoch().count();
    return true;
}

std::list<DecodedPhotographs::Kept>::iterator DecodedPhotographs::Find(const std::string& path, int rotation,
                                                                       int reducedTo) {
    for (auto entry = kept.begin(); entry != kept.end(); ++entry) {
        if (entry->path != path || entry->rotation != rotation || entry->reducedTo != reducedTo)
            continue;
        FileStamp now;
        if (StampOf(path, now) && now == entry->stamp)
            return entry;
        bytesKept -= entry->bytes;
        kept.erase(entry);
        return kept.end();
    }
    return kept.end();
}

namespace {

size_t BytesOf(int width, int height) {
    return static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * sizeof(Rgb);
}

}  // namespace

bool DecodedPhotographs::HasRoomFor(int width, int height) const {
    std::lock_guard<std::mutex> lock(mutex);
    return BytesOf(width, height) <= budget - bytesKept;
}

bool DecodedPhotographs::Offer(const std::string& path, int rotation, int reducedTo, ImgRGB&& image) {
    FileStamp stamp;
    if (!image.HasPixels() || !StampOf(path, stamp))
        return false;
    const size_t bytes = BytesOf(image.width, image.height);
    std::lock_guard<std::mutex> lock(mutex);
    const auto old = Find(path, rotation, reducedTo);
    if (old != kept.end()) {
        bytesKept -= old->bytes;
        kept.erase(old);
    }
    if (bytes > budget - bytesKept)
        return false;
    kept.push_back({path, rotation, reducedTo, stamp, std::move(image), bytes});
    bytesKept += bytes;
    return true;
}

bool DecodedPhotographs::Take(const std::string& path, int rotation, int reducedTo, ImgRGB& target) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto entry = Find(path, rotation, reducedTo);
    if (entry == kept.end())
        return false;
    target = std::move(entry->image);
    bytesKept -= entry->bytes;
    kept.erase(entry);
    return true;
}

bool DecodedPhotographs::Gray(const std::string& path, int rotation, ImgFLOAT& target) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto entry = Find(path, rotation, 0);
    if (entry == kept.end())
        return false;
    target.Resize(entry->image.width, entry->image.height);
    entry->image.CopyTo(target);
    return true;
}

void DecodedPhotographs::SetBudget(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex);
    budget = bytes;
    while (bytesKept > budget) {
        bytesKept -= kept.front().bytes;
        kept.pop_front();
    }
}

void DecodedPhotographs::Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    kept.clear();
    bytesKept = 0;
}

size_t DecodedPhotographs::BytesKept() const {
    std::lock_guard<std::mutex> lock(mutex);
    return bytesKept;
}
