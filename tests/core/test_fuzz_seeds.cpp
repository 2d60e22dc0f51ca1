// The committed inputs of the JSON fuzz target that are meant to reach the
// long-token refusals do: each one's first two bytes are the token limits
// of the target's held reads, and under them its text is refused where a
// string or a number runs too long.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/js_json.h"
#include "support/test_env.h"

namespace
{

void IgnoreMember(void *, const js_member_t *)
{
}

TEST(FuzzSeeds, JsonInputsHeldToShortTokensMeetTheLongTokenRefusals)
{
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("KV_TEST_SOURCE_DIR")) / "fuzz/seeds/fuzz_json";
    int held = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("long-", 0) != 0)
        {
            continue;
        }
        SCOPED_TRACE(name);
        ++held;
        const std::vector<uint8_t> input = kvtest::ReadFile(entry.path().string());
        ASSERT_GE(input.size(), 2u);
        js_token_limits_t limits;
        limits.string_bytes = input[0];
        limits.number_chars = input[1];
        const char *text = reinterpret_cast<const char *>(input.data() + 2);
        const size_t length = input.size() - 2;
        const js_read_t expected = name.rfind("long-number", 0) == 0 ? JS_READ_LONG_NUMBER : JS_READ_LONG_STRING;
        EXPECT_EQ(JS_ScanMembers(text, length, IgnoreMember, nullptr, &limits), expected);
        js_read_options_t options{};
        options.limits = limits;
        js_read_t kept = JS_READ_OK;
        EXPECT_EQ(JS_OpenStringKeeping(text, length, &options, &kept), nullptr);
        EXPECT_EQ(kept, expected);
    }
    EXPECT_GE(held, 4);
}

} // namespace
