// Build tool: reads the font's text art and writes the C++ source of screen::ProgramFont.
// Usage: make_font_table ART OUTPUT.cpp. A fault in the art is reported as "ART:LINE: error: ..." and
// fails the build.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "data/font_art.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_font_table ART OUTPUT.cpp\n");
        return 2;
    }
    const std::string artPath = argv[1];
    const std::string outputPath = argv[2];

    std::ifstream input(artPath, std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "%s: error: cannot be read\n", artPath.c_str());
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();

    const screen::fontart::FontArt art = screen::fontart::parseFontArt(text.str());
    if (!art.ok) {
        std::fprintf(stderr, "%s:%zu: error: %s\n", artPath.c_str(), art.errorLine, art.error.c_str());
        return 1;
    }

    const std::string source = screen::fontart::fontTableSource(art, "data/program_font.txt");
    std::ofstream output(outputPath, std::ios::binary | std::ios::trunc);
    output << source;
    output.close();
    if (!output) {
        std::fprintf(stderr, "%s: error: cannot be written\n", outputPath.c_str());
        std::remove(outputPath.c_str());
        return 1;
    }
    return 0;
}
