// Writes the starter kit's title picture, CORVATEK.PCX, and on request a PNG of it to look at.
//
//     make-title OUT.PCX [PREVIEW.PNG]

#include <cstdio>
#include <fstream>

#include "kit/title/title_picture.h"
#include "platform/host/png.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: make-title OUT.PCX [PREVIEW.PNG]\n", stderr);
        return 2;
    }
    const platform::host::IndexedImage image = kit::TitleImage();
    const std::string pcx = kit::TitlePcx(image);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(pcx.data(), static_cast<std::streamsize>(pcx.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "make-title: cannot write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3 && !platform::host::writePng(argv[2], image)) {
        std::fprintf(stderr, "make-title: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
