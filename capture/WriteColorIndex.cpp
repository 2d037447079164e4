// Writes the nearest-colour index of one of the fixed palettes to a file, for the program to
// embed (temirio_embed_color_index in CMakeLists.txt): the cell entries as the 64-bit words
// they are read as, then the records. Run by the build:
//   temirio_write_color_index Standard16|Halftone256 FILE
// The file appears complete or not at all, so that a failed run is run again by the next build.

#include "NearestColor.h"
#include "Palettes.h"

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace temirio {
namespace {

// The embedded words are read as they were written: the program runs where it is built.
static_assert(std::endian::native == std::endian::little);

const std::vector<TRGBQuad>* PaletteNamed(const std::string& name) {
  if (name == "Standard16") return &StandardPalette16();
  if (name == "Halftone256") return &HalftonePalette256();
  return nullptr;
}

void WriteIndex(const TNearestColor& index, const std::filesystem::path& path) {
  std::filesystem::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    const std::span<const std::uint64_t> cells = index.Cells();
    const std::span<const std::uint8_t> records = index.Records();
    out.write(reinterpret_cast<const char*>(cells.data()),
              static_cast<std::streamsize>(cells.size_bytes()));
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size_bytes()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + part.string());
  }
  std::filesystem::rename(part, path);
}

}  // namespace
}  // namespace temirio

int main(int argc, char** argv) {
  const std::vector<temirio::TRGBQuad>* palette =
      argc == 3 ? temirio::PaletteNamed(argv[1]) : nullptr;
  if (!palette) {
    std::fprintf(stderr, "usage: %s Standard16|Halftone256 FILE\n", argv[0]);
    return 2;
  }
  try {
    temirio::WriteIndex(temirio::TNearestColor(*palette), argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
