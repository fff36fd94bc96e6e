#include "image/PhotographSource.h"

#include "image/ImageFile.h"

bool PhotographSource::TryLoad(int index, ImgRGB& target) const {
    if (index < 0 || index >= Count())
        return false;
    return (decoded && decoded->Take(Path(index), rotation, 0, target)) ||
           LoadImageFile(target, rotation, Path(index).c_str());
}

bool PhotographSource::TryLoadGray(int index, ImgFLOAT& target) const {
    if (index < 0 || index >= Count())
        return false;
    if (decoded && decoded->Gray(Path(index), rotation, target))
        return true;
    int width = 0, height = 0;
    if (decoded && ReadImageFileSize(Path(index).c_str(), rotation, &width, &height) &&
        decoded->HasRoomFor(width, height))
        return LoadGrayKeepingColour(index, target);
    return LoadImageFileGray(target, rotation, Path(index).c_str());
}

// A gray decode decodes the colour pixels anyway: they are copied out once more for keeping.
bool PhotographSource::LoadGrayKeepingColour(int index, ImgFLOAT& target) const {
    ImgRGB colour;
    if (!LoadImageFileColourAndGray(colour, target, rotation, Path(index).c_str()))
        return false;
    decoded->Offer(Path(index), rotation, 0, std::move(colour));
    return true;
}

void PhotographSource::Load(int index, ImgRGB& target) const {
    if (!TryLoad(index, target))
        ThrowUnreadable(index);
}

void PhotographSource::LoadReduced(int index, ImgRGB& target, int minimumWidth) const {
    if (index < 0 || index >= Count())
        ThrowUnreadable(index);
    if (decoded && decoded->Take(Path(index), rotation, minimumWidth, target))
        return;
    if (!LoadImageFileReduced(target, rotation, Path(index).c_str(), minimumWidth))
        ThrowUnreadable(index);
}

bool PhotographSource::KeepReduced(int index, int minimumWidth) const {
    ImgRGB reduced;
    if (!decoded || index < 0 || index >= Count() ||
        !LoadImageFileReduced(reduced, rotation, Path(index).c_str(), minimumWidth))
        return false;
    return decoded->Offer(Path(index), rotation, minimumWidth, std::move(reduced));
}

void PhotographSource::LoadGray(int index, ImgFLOAT& target) const {
    if (!TryLoadGray(index, target))
        ThrowUnreadable(index);
}

std::string PhotographSource::UnreadableReason(int index) const {
    const std::string path = index >= 0 && index < Count() ? Path(index) : "number " + std::to_string(index);
    return "cannot read the photograph " + path + " (missing, unreadable or not an image)";
}

void PhotographSource::ThrowUnreadable(int index) const { throw UnreadablePhotograph{index, UnreadableReason(index)}; }
