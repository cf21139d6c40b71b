// Image bytes cross from the page as a POST body: an image of the largest admitted size is
// stored byte for byte, one byte more is refused by the image gate and stores nothing.

#include "e2e/studio_test.h"

#include "delivery/image_gate.h"

namespace lumacrest::test {
namespace {

TEST_F(StudioTest, ImageOfTheLargestAdmittedSizeIsStoredByteForByte) {
    const std::vector<std::filesystem::path> before = stored_images(world);
    PageJson import = import_generated_png(kMaxImageBytes, 11);
    ASSERT_TRUE(import["ok"].get<bool>()) << import;
    ASSERT_TRUE(import["value"].is_string()) << import;

    const std::filesystem::path stored = import["value"].get<std::string>();
    ASSERT_TRUE(std::filesystem::is_regular_file(stored)) << stored;
    EXPECT_EQ(std::filesystem::weakly_canonical(stored).string().rfind(world.data_root().string(), 0), 0u) << stored;
    const std::vector<std::uint8_t> bytes = read_file_bytes(stored);
    EXPECT_EQ(bytes.size(), kMaxImageBytes);
    EXPECT_EQ(crc32_of(bytes), import["crc"].get<std::uint32_t>());
    const auto inspection = validate_and_inspect_image_bytes(bytes);
    ASSERT_TRUE(inspection.has_value());
    EXPECT_EQ(inspection->extension, "png");
    EXPECT_EQ(stored_images(world).size(), before.size() + 1);
}

TEST_F(StudioTest, ImageOneByteOverTheLimitIsRefusedAndNothingIsStored) {
    const std::vector<std::filesystem::path> before = stored_images(world);
    PageJson import = import_generated_png(kMaxImageBytes + 1, 12);
    EXPECT_FALSE(import["ok"].get<bool>()) << import;
    EXPECT_EQ(import["value"],
              PageJson({{"code", "VALIDATION_ERROR"}, {"message", std::string(kImageTooLargeMessage)}}));
    EXPECT_EQ(stored_images(world), before);
}

}  // namespace
}  // namespace lumacrest::test
