// The provenance as reports show it to people and to programs.
#include "report/provenance.h"

#include <gtest/gtest.h>

namespace provenance_test {

// A person reads the image's entry in hex on every page, as in the summary and JUnit; the
// JSON keeps it a number for programs.
TEST(ProvenanceFieldText, ShowsTheImageEntryInHex)
{
    const vboard::Provenance made_by{"1.0.0", "0123456789ab", vboard::ImageIdentity{"bit.elf", "ab", 42, 0xBBF00000}};
    const nlohmann::ordered_json fields = made_by.to_json().flatten();
    EXPECT_EQ(fields.at("/image/entry"), 0xBBF00000U);
    EXPECT_EQ(vboard::provenance_field_text("/image/entry", fields.at("/image/entry")), "0xBBF00000");
    EXPECT_EQ(vboard::provenance_field_text("/image/size", fields.at("/image/size")), "42");
    EXPECT_EQ(vboard::provenance_field_text("/image/path", fields.at("/image/path")), "bit.elf");
    EXPECT_NE(made_by.to_lines("").find("entry 0xBBF00000,"), std::string::npos);
}

} // namespace provenance_test
