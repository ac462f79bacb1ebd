// Fuzz target: the ELF reader behind --image. Any file is either accepted as an image the
// core model can load, or refused with an ElfError (a usage error at the CLI) that names
// what is wrong.
#include "input_file.h"

#include "iss/elf_image.h"
#include "iss/image_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InputFile file("image.elf");
    const std::string &path = file.hold(data, size);
    try {
        vboard::iss::ImageRunner::check_image(path);
    } catch (const vboard::iss::ElfError &) {
        return 0;
    }
    // An accepted image is read as the runner and the core-stop reports read it.
    const vboard::iss::ElfImage image = vboard::iss::ElfImage::load(path);
    for (const vboard::iss::ElfSegment &segment : image.segments())
        (void)image.read(segment.address, segment.memory_size);
    (void)image.code_symbol_at(image.entry());
    for (const vboard::iss::ElfSymbol &symbol : image.symbols())
        (void)vboard::iss::readable_symbol_name(symbol.name);
    return 0;
}
