/*
 * Checks a recording's frame pictures and finds which frames repeat earlier pictures.
 * CheckFramePictures reads only PNG headers and feeds each size to a FrameSizeRule, whose first
 * call fixes the size for all later frames. PictureOwners finds every frame's earliest equal frame
 * in one pass, using buffer pointers, lengths and hashes.
 */
#include "model/frame_pictures.hpp"

#include <string_view>
#include <unordered_map>

namespace tesselink {
namespace {

std::string SizeText(PictureSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

}  // namespace

void FrameSizeRule::Check(std::size_t frame, PictureSize size) {
  if (!first_) {
    first_ = size;
  } else if (size != *first_) {
    throw FramePictureError(frame, "the picture is " + SizeText(size) +
                                       ", but the first frame is " + SizeText(*first_));
  }
}

void CheckFramePictures(std::span<const TScreenshot> frames) {
  FrameSizeRule sizes;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const PictureBytes& png = frames[i].Im;
    if (!LooksLikePng(png)) throw FramePictureError(i, "not a PNG file");
    PictureSize size;
    try {
      size = PngSize(png);
    } catch (const ImageFormatError& e) {
      throw FramePictureError(i, e.what());
    }
    sizes.Check(i, size);
  }
}

std::optional<std::size_t> EarlierFrameWithSamePicture(std::span<const TScreenshot> frames,
                                                       std::size_t index) {
  for (std::size_t k = 0; k < index; ++k) {
    // Compares against each earlier frame in turn, so calling it for every frame costs time in the
    // square of the count.
    if (frames[k].Im == frames[index].Im) return k;
  }
  return std::nullopt;
}

std::vector<std::size_t> PictureOwners(std::span<const TScreenshot> frames) {
  std::vector<std::size_t> owners(frames.size());
  // Frames that share bytes have one owner; the first frame seen with a buffer owns it.
  std::unordered_map<const std::uint8_t*, std::size_t> bufferOwner;
  bufferOwner.reserve(frames.size());
  // Owners of distinct buffers by length, and by content hash for lengths met more than once.
  std::unordered_map<std::size_t, std::size_t> firstOfLength;
  std::unordered_multimap<std::size_t, std::size_t> byHash;
  const auto hashOf = [&](std::size_t i) {
    const PictureBytes& bytes = frames[i].Im;
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };
  std::unordered_map<std::size_t, bool> lengthHashed;

  for (std::size_t i = 0; i < frames.size(); ++i) {
    const PictureBytes& bytes = frames[i].Im;
    owners[i] = i;
    // Empty pictures have no buffer and go straight to the length check.
    if (bytes.data() != nullptr) {
      const auto shared = bufferOwner.find(bytes.data());
      if (shared != bufferOwner.end()) {
        owners[i] = shared->second;
        continue;
      }
    }
    const auto [first, isFirst] = firstOfLength.emplace(bytes.size(), i);
    if (!isFirst) {
      // A second buffer of this length: from now on its owners are found by hash.
      bool& hashed = lengthHashed[bytes.size()];
      if (!hashed) {
        // The first picture of that length is hashed only now, when a second one arrives.
        byHash.emplace(hashOf(first->second), first->second);
        hashed = true;
      }
      const std::size_t hash = hashOf(i);
      const auto [begin, end] = byHash.equal_range(hash);
      std::optional<std::size_t> earliest;
      for (auto it = begin; it != end; ++it) {
        // Equal hashes can come from different bytes, so the bytes are compared; the smallest
        // matching index wins because the multimap's order is unspecified.
        if (frames[it->second].Im == bytes && (!earliest || it->second < *earliest)) {
          earliest = it->second;
        }
      }
      if (earliest) {
        owners[i] = *earliest;
      } else {
        // Only pictures with new content enter the hash map, so each group of equal pictures
        // appears there once.
        byHash.emplace(hash, i);
      }
    }
    // Later frames holding this same buffer take this owner at the pointer lookup above.
    if (bytes.data() != nullptr) bufferOwner.emplace(bytes.data(), owners[i]);
  }
  return owners;
}

}  // namespace tesselink
