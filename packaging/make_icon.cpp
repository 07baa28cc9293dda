// make_icon ART SIZE OUTPUT.png: draws the icon's art (orvanne_icon.txt) SIZE pixels square, every pixel of the
// art a square of whole pixels, in the VGA's colours. SIZE is a multiple of the art's size.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "scan/png_file.hpp"

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The art's rows, each as long as there are rows; empty when the file is not such art.
std::vector<std::string> readArt(const char* path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the art";
    return {};
  }
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  }
  for (const std::string& row : rows) {
    bool colours = row.size() == rows.size();
    for (const char c : row) colours = colours && hexDigit(c) >= 0;
    if (!colours) {
      error = "the art is not square rows of colour digits 0..f: \"" + row + "\"";
      return {};
    }
  }
  if (rows.empty()) error = "the art has no rows";
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_icon ART SIZE OUTPUT.png\n", stderr);
    return 2;
  }
  std::string error;
  const std::vector<std::string> art = readArt(argv[1], error);
  const unsigned long size = std::strtoul(argv[2], nullptr, 10);
  if (error.empty() && (size == 0 || size % art.size() != 0)) error = "the size is no multiple of the art's";
  if (!error.empty()) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const unsigned long scale = size / art.size();
  scan::IndexedPicture picture;
  picture.width = picture.height = static_cast<uint32_t>(size);
  picture.pixels.resize(size * size);
  for (unsigned long y = 0; y < size; ++y) {
    for (unsigned long x = 0; x < size; ++x) {
      picture.pixels[y * size + x] = static_cast<uint8_t>(hexDigit(art[y / scale][x / scale]));
    }
  }
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "make_icon: %s: cannot be written\n", argv[3]);
    return 1;
  }
  const bool written = scan::writePng(out, picture, error);
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[3], written ? "could not be closed" : error.c_str());
    std::remove(argv[3]);
    return 1;
  }
  return 0;
}
