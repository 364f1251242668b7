// libFuzzer entry: the input is a manifest (manifest.json), read from a folder that holds two
// frame pictures and a cursor picture, as every command of the tool reads one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/manifest.hpp"
#include "model/bmp_codec.hpp"
#include "model/png_codec.hpp"

namespace {

void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// One folder for the whole run, holding a.png, b.png (another size) and cur.bmp.
const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tesselink-fuzz-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder");
    const std::filesystem::path made(pattern);
    tesselink::PixelImage a(4, 3);
    a.Fill(tesselink::Opaque(1, 2, 3));
    tesselink::PixelImage b(5, 3);
    b.Fill(tesselink::Opaque(4, 5, 6));
    const auto pngA = tesselink::EncodePng(a);
    const auto pngB = tesselink::EncodePng(b);
    const auto bmp = tesselink::EncodeBmp(tesselink::PixelImage(64, 64));
    Write(made / "a.png", {reinterpret_cast<const char*>(pngA.data()), pngA.size()});
    Write(made / "b.png", {reinterpret_cast<const char*>(pngB.data()), pngB.size()});
    Write(made / "cur.bmp", {reinterpret_cast<const char*>(bmp.data()), bmp.size()});
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Paths into the system's own trees test the system, not the reader: the endless and huge
  // files among them are refused by the tests of the tool.
  for (const std::string_view tree : {"/proc", "/sys", "/dev", "/run"}) {
    if (text.find(tree) != std::string_view::npos) return 0;
  }
  const std::filesystem::path manifest = Folder() / "manifest.json";
  Write(manifest, text);
  try {
    const tesselink::LoadedRecording loaded = tesselink::ReadManifest(manifest);
    if (loaded.frameNames.size() != loaded.recording.Count()) __builtin_trap();
  } catch (const std::exception&) {
    // Every refusal is an error with a message; anything else is a finding.
  }
  return 0;
}
