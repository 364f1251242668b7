#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesselink {

inline constexpr std::uint32_t kZipLocalHeaderSignature = 0x04034B50;
inline constexpr std::uint32_t kZipCentralHeaderSignature = 0x02014B50;
inline constexpr std::uint32_t kZipEndOfCentralDirectorySignature = 0x06054B50;

inline constexpr std::size_t kZipLocalHeaderSize = 30;
inline constexpr std::size_t kZipCentralHeaderSize = 46;
inline constexpr std::size_t kZipEndOfCentralDirectorySize = 22;

// Version 2.0 (deflate) for "made by" and "needed"; the high byte 0 names MS-DOS attributes.
inline constexpr std::uint16_t kZipVersion = 20;
inline constexpr std::uint16_t kZipMethodStored = 0;
inline constexpr std::uint16_t kZipMethodDeflate = 8;
inline constexpr std::uint16_t kZipFlagEncrypted = 0x0001;

// MS-DOS file attribute "archive": what a freshly written file carries.
inline constexpr std::uint32_t kZipDosAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kZipDosAttributeArchive = 0x20;

// Deflate cannot expand data by more than this factor (258 bytes from 2 bits, rounded up).
inline constexpr std::uint64_t kMaxDeflateRatio = 1032;

inline constexpr std::uint16_t kZipFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kZipFlagStrongEncryption = 0x0040;

// The limits of an archive without ZIP64 records.
inline constexpr std::uint64_t kZipMaxField32 = 0xFFFFFFFFull;
inline constexpr std::size_t kZipMaxEntries = 0xFFFF;

// Time and date of an entry in MS-DOS format, with the file's attributes.
struct ZipEntryStamp {
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = (1 << 5) | 1;  // 1980-01-01
  std::uint32_t externalAttributes = kZipDosAttributeArchive;
};

// The CRC-32 of the ZIP format.
std::uint32_t ZipCrc32(std::span<const std::uint8_t> data);

// Names match without regard to letter case, with "\" taken as "/".
bool SameZipEntryName(std::string_view a, std::string_view b);
// The form in which names that match are equal: ASCII lower case, "/" for "\".
std::string NormalisedZipEntryName(std::string_view name);

// Entry positions by name, found in constant time however many entries an archive holds; the
// first entry of a name wins, as a search from the front would find it.
class ZipEntryNameIndex {
 public:
  void Add(std::string_view name, int position) {
    first_.emplace(NormalisedZipEntryName(name), position);
  }
  // The position of the first entry of this name, or -1.
  int Find(std::string_view name) const {
    const auto found = first_.find(NormalisedZipEntryName(name));
    return found == first_.end() ? -1 : found->second;
  }

 private:
  std::unordered_map<std::string, int> first_;
};

inline void PutZip16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
inline void PutZip32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline std::uint16_t GetZip16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}
inline std::uint32_t GetZip32(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint32_t>(in[at]) | (static_cast<std::uint32_t>(in[at + 1]) << 8) |
         (static_cast<std::uint32_t>(in[at + 2]) << 16) |
         (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

}  // namespace tesselink
