// Writes the starting corpus of the fuzz targets: small projects that use every kind of entry
// and index key, as project files (file/), as bare archives (archive/) and as their index texts
// (index/), and manifests that use every field (manifest/).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/bmp_codec.hpp"
#include "model/png_codec.hpp"
#include "project/lzma_stream.hpp"
#include "project/project_file.hpp"
#include "project/zip_reader.hpp"

namespace {

using tesselink::Recording;
using tesselink::TScreenshot;

// The picture is width by 3 pixels, all one colour. Calls with the same shade and width give the
// repeated pictures of the rich recording, and Png(2, 5) gives a picture of another size.
std::vector<std::uint8_t> Png(std::uint8_t shade, int width) {
  tesselink::PixelImage image(width, 3);
  image.Fill(tesselink::Opaque(shade, 40, 200));
  return tesselink::EncodePng(image);
}

// The picture is 64 by 64 and light, with one centre pixel set by the shade; the index fuzz target
// accepts only cursor pictures of that size.
tesselink::PixelImage Cursor(std::uint8_t shade) {
  tesselink::PixelImage picture(64, 64);
  picture.Fill(tesselink::Opaque(250, 250, 250));
  picture.SetPixel(32, 32, tesselink::Opaque(shade, 0, 0));
  return picture;
}

// The frame's other fields keep their defaults, so a seed sets only what it needs.
TScreenshot Frame(std::vector<std::uint8_t> im, const char* type, int x, int y) {
  TScreenshot frame;
  frame.Im = tesselink::PictureBytes(std::move(im));
  frame.CurType = type;
  frame.CurX = x;
  frame.CurY = y;
  return frame;
}

// The result holds three projects: an empty one, one plain Arrow frame, and a rich one. The rich
// one has an intro with a cursor picture and a title, a pressed frame of another width with type
// None, and a frame that repeats the intro's picture and cursor picture with a duration of 40.
std::vector<Recording> Recordings() {
  std::vector<Recording> recordings(3);
  recordings[1].Append(Frame(Png(1, 4), "Arrow", 10, 20));
  Recording& rich = recordings[2];
  TScreenshot intro = Frame(Png(1, 4), "Undef", 1, 2);
  intro.CurPic = Cursor(1);
  intro.Title = "Intro";
  rich.Append(std::move(intro));
  TScreenshot click = Frame(Png(2, 5), "None", 3, 4);
  click.Down = true;
  rich.Append(std::move(click));
  TScreenshot repeat = Frame(Png(1, 4), "Undef", 5, 6);
  repeat.CurPic = Cursor(1);
  repeat.Dur = 40;
  rich.Append(std::move(repeat));
  return recordings;
}

// A failed write throws, so a partial seed stops the run.
void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seeds FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder / "file");
  std::filesystem::create_directories(folder / "archive");
  std::filesystem::create_directories(folder / "index");
  std::filesystem::create_directories(folder / "manifest");
  // The three folders share n, so seedN.zip, seedN.tln and seedN.ini all come from the same
  // recording.
  int n = 0;
  for (Recording& recording : Recordings()) {
    // The archive is built once; the project file is that archive LZMA-encoded, and the index seed
    // is its Index.ini entry.
    const auto archive = tesselink::BuildProjectArchive(recording);
    Write(folder / "archive" / ("seed" + std::to_string(n) + ".zip"), archive.ToVector());
    Write(folder / "file" / ("seed" + std::to_string(n) + ".tln"),
          tesselink::EncodeLzmaStream(archive).ToVector());
    const tesselink::ZipReader reader(archive.Bytes());
    Write(folder / "index" / ("seed" + std::to_string(n) + ".ini"),
          reader.Extract(reader.Find("Index.ini")));
    ++n;
  }
  // The fuzz target's folder holds a.png, b.png (another size) and cur.bmp.
  const char* manifests[] = {
      R"({"frames":[]})",
      R"({"frames":[{"image":"a.png"}]})",
      (R"({"frames":[{"image":"a.png","duration":160,"title":"Intro",)"
       R"("cursor":{"x":412,"y":300,"type":"Undef","down":true,"picture":"cur.bmp"}},)"
       R"({"image":"a.png","cursor":{"x":-5,"y":0,"type":"link"}},{"image":"b.png"}]})"),
      (R"({"frames":[{"image":"a.png","duration":2147483647,)"
       R"("cursor":{"x":2147483679,"y":-2147483616,"type":"None","down":false}}]})"),
  };
  // The manifest seeds are: no frames; a single image; every field including the cursor picture
  // and the second picture size; and values at or beyond the 32-bit integer bounds.
  int m = 0;
  for (const std::string_view text : manifests) {
    Write(folder / "manifest" / ("seed" + std::to_string(m++) + ".json"),
          std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  return 0;
}
