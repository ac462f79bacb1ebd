// What produced a report: the simulator's version and source commit, and the firmware it
// ran, the one compiled into the simulator (build "pc") or an image on the core model
// (build "image": its path, SHA-256, size and entry). Every report file records it, and a
// campaign's merge refuses shards whose provenance differs.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vboard {

struct ImageIdentity {
    std::string path;
    std::string sha256; // lower-case hex
    uint64_t size = 0;
    uint64_t entry = 0;
};

struct Provenance {
    std::string version;
    std::string commit;
    std::optional<ImageIdentity> image;

    const char *build() const { return image ? "image" : "pc"; }
    nlohmann::ordered_json to_json() const;
    // The same fields as "key: value" lines, each after `prefix`.
    std::string to_lines(const std::string &prefix) const;
};

// A field of a flattened Provenance::to_json() ("/image/entry") as a page shows it: text as
// it is, the image's entry in hex (the JSON keeps it a number), other numbers as written.
std::string provenance_field_text(const std::string &pointer, const nlohmann::ordered_json &value);

// This simulator's provenance, with the image at `image_path` (read whole and hashed) when
// one is given; a file that cannot be read is a UsageError naming it.
Provenance provenance_of(const std::optional<std::string> &image_path);

// The SHA-256 of `bytes`, as lower-case hex.
std::string sha256_hex(const std::string &bytes);

} // namespace vboard
