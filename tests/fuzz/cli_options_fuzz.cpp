// Fuzz target: the command line of tqb710-sim. The input is the argument list, arguments
// separated by zero bytes. Any list either parses into options for a run or is refused
// with a UsageError that names the bad option (exit status 2 at the CLI).
//
// An argument that starts with "@/" names a file of a small work folder, made once before
// fuzzing: @/scenario.json (a healthy scenario), @/broken.json (not JSON), @/image.elf
// (the built firmware image, when there is one) and @/not_an_image.elf.
#include "cli/options.h"
#include "input/usage_error.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// More arguments than any sensible command line; the rest of the input is ignored.
constexpr size_t kMaxArguments = 64;

std::filesystem::path work_folder;

void remove_work_folder() { std::filesystem::remove_all(work_folder); }

void write_file(const char *name, const std::string &text)
{
    std::ofstream(work_folder / name, std::ios::binary) << text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char folder[] = "/tmp/tqb710-cli-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("cli_options_fuzz: work folder");
        std::exit(1);
    }
    work_folder = folder;
    std::atexit(remove_work_folder);
    write_file("scenario.json", R"({"board_name": "ABC", "batches": ["0x1", 2], "dcc_host": {"drain_us": 5}})");
    write_file("broken.json", "{\"batches\": [1,");
    write_file("not_an_image.elf", "\x7f" "ELF not really");
    std::error_code ignored;
    std::filesystem::copy_file(TQB710_IMAGE, work_folder / "image.elf", ignored);
    // --help prints its text; a prompt for input must never block a fuzzer.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> arguments{"tqb710-sim"};
    const char *text = reinterpret_cast<const char *>(data);
    for (size_t start = 0; start < size && arguments.size() <= kMaxArguments;) {
        size_t end = start;
        while (end < size && text[end] != '\0')
            ++end;
        std::string argument(text + start, end - start);
        if (argument.rfind("@/", 0) == 0)
            argument = (work_folder / argument.substr(2)).string();
        arguments.push_back(std::move(argument));
        start = end + 1;
    }
    std::vector<const char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    try {
        (void)vboard::cli::parse_options(static_cast<int>(arguments.size()), argv.data());
    } catch (const vboard::UsageError &) {
    }
    return 0;
}
