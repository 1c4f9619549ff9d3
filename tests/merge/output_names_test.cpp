#include "merge/output_names.h"

#include <gtest/gtest.h>

#include "merge/layouts.h"
#include "platform/utf8_path.h"

namespace fs = std::filesystem;

namespace brenvik {
namespace {

// Whatever name a merged file is given, numbered or not, is later found as one of ours, and the
// archive's name alone never makes a file ours.
TEST(OutputNames, EveryNameWrittenIsRecognisedAsOurs) {
    for (const int nup : SUPPORTED_NUP) {
        for (const bool new_only : {false, true}) {
            const fs::path name = output_file_name(utf8_to_path("Заказы.2025"), nup, new_only);
            EXPECT_TRUE(is_output_file_name(name)) << name;
            fs::path numbered = name.stem();
            numbered += " (3).pdf";
            EXPECT_TRUE(is_output_file_name(numbered)) << numbered;
        }
    }
    EXPECT_FALSE(is_output_file_name(utf8_to_path("Заказы_Brenvik.zip")));
    EXPECT_FALSE(is_output_file_name("orders_brenvik_merged.pdf"));
}

}  // namespace
}  // namespace brenvik
