// Provenance of a report.
#include "report/provenance.h"

#include "input/numbers.h"
#include "input/usage_error.h"
#include "iss/elf_image.h"
#include "report/source_version.h"

#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vboard {

// Identifies the simulator and, when a path is given, the firmware image, then renders that record
// as JSON or as prefixed text lines. provenance_of parses the image for its entry and reads the
// same file again as raw bytes for the size and hash. Without a path the image stays empty, which
// is what build() and both renderings test. A digest that cannot be computed throws, so no record
// carries an empty hash.
std::string sha256_hex(const std::string &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits and the terminating NUL fill `pair`; the zero padding keeps byte 0x0A as
        // "0a", so 32 digest bytes give 64 characters.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

Provenance provenance_of(const std::optional<std::string> &image_path)
{
    Provenance p{simulator_version(), source_commit(), std::nullopt};
    if (!image_path)
        return p;
    const iss::ElfImage elf = iss::ElfImage::load(*image_path);
    // Binary mode keeps newline translation from changing the bytes that are hashed and counted.
    std::ifstream in(*image_path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        throw UsageError("--image " + *image_path + ": cannot be read");
    p.image = ImageIdentity{*image_path, sha256_hex(bytes), bytes.size(), elf.entry()};
    return p;
}

std::string provenance_field_text(const std::string &pointer, const nlohmann::ordered_json &value)
{
    if (pointer == "/image/entry" && value.is_number_unsigned())
        return hex(value.get<uint64_t>());
    // dump() would put quotes around a string, so strings are taken out directly; a size of 4096
    // comes out as "4096".
    return value.is_string() ? value.get<std::string>() : value.dump();
}

nlohmann::ordered_json Provenance::to_json() const
{
    nlohmann::ordered_json j = {{"simulator", "tqb710-sim"}, {"version", version}, {"commit", commit}, {"build", build()}};
    if (image)
        j["image"] = {{"path", image->path}, {"sha256", image->sha256}, {"size", image->size}, {"entry", image->entry}};
    return j;
}

std::string Provenance::to_lines(const std::string &prefix) const
{
    std::string out = prefix + "simulator: tqb710-sim " + version + " (" + commit + ")\n" + prefix + "build: " + build() + "\n";
    if (image) {
        out += prefix + "image: " + image->path + " (" + std::to_string(image->size) + " bytes, entry " + hex(image->entry) +
               ", sha256 " + image->sha256 + ")\n";
    }
    return out;
}

} // namespace vboard
