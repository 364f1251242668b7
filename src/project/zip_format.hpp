#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesselink::zip {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kEndOfCentralDirectorySignature = 0x06054B50;

inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndOfCentralDirectorySize = 22;

// Version 2.0 (deflate) for "made by" and "needed"; the high byte 0 names MS-DOS attributes.
inline constexpr std::uint16_t kVersion = 20;
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;

// MS-DOS file attribute "archive": what a freshly written file carries.
inline constexpr std::uint32_t kDosAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kDosAttributeArchive = 0x20;

// Deflate cannot expand data by more than this factor (258 bytes from 2 bits, rounded up).
inline constexpr std::uint64_t kMaxDeflateRatio = 1032;

inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;

// The limits of an archive without ZIP64 records.
inline constexpr std::uint64_t kMaxField32 = 0xFFFFFFFFull;
inline constexpr std::size_t kMaxEntries = 0xFFFF;

// Time and date of an entry in MS-DOS format, with the file's attributes.
struct EntryStamp {
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = (1 << 5) | 1;  // 1980-01-01
  std::uint32_t externalAttributes = kDosAttributeArchive;
};

// The CRC-32 of the ZIP format.
std::uint32_t Crc32(std::span<const std::uint8_t> data);

// Names match without regard to letter case, with "\" taken as "/".
bool SameEntryName(std::string_view a, std::string_view b);
// The form in which names that match are equal: ASCII lower case, "/" for "\".
std::string NormalisedEntryName(std::string_view name);

// Entry positions by name, found in constant time however many entries an archive holds; the
// first entry of a name wins, as a search from the front would find it.
class EntryNameIndex {
 public:
  void Add(std::string_view name, int position) {
    first_.emplace(NormalisedEntryName(name), position);
  }
  // The position of the first entry of this name, or -1.
  int Find(std::string_view name) const {
    const auto found = first_.find(NormalisedEntryName(name));
    return found == first_.end() ? -1 : found->second;
  }

 private:
  std::unordered_map<std::string, int> first_;
};

inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline std::uint16_t Get16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}
inline std::uint32_t Get32(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint32_t>(in[at]) | (static_cast<std::uint32_t>(in[at + 1]) << 8) |
         (static_cast<std::uint32_t>(in[at + 2]) << 16) |
         (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

}  // namespace tesselink::zip
