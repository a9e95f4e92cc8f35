/*
 * Compares the resources looked up by number with the archive files the build wrote, and checks
 * that other numbers give empty data.
 */
#include "resources/bin_resources.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs/fs.h"

namespace {

// JAR_READERS_OUT_DIR: the folder where the build put the archives.
std::string BuiltArchive(const char* name) {
  std::string data;
  plat::fs::ReadFile(std::string(JAR_READERS_OUT_DIR) + "/" + name, data, 1 << 24);
  return data;
}

TEST(BinResources, HandsOutTheBuiltTemplateArchivesByNumber) {
  const struct {
    int number;
    const char* archive;
  } cases[] = {{29001, "vorn.jar"}, {29003, "ebook.jar"}, {29013, "javabook.jar"}, {29014, "tarnbook.jar"}};
  for (const auto& c : cases) {
    std::string built = BuiltArchive(c.archive);
    // An unknown number also yields empty data, so without this stop a missing archive could
    // compare equal to a missing resource.
    ASSERT_FALSE(built.empty()) << c.archive;
    EXPECT_EQ(FindBinResource(c.number), built) << c.number;
    EXPECT_EQ(FindBinResource(c.number).substr(0, 4), std::string_view("PK\3\4", 4)) << c.number;
  }
}

TEST(BinResources, UnknownNumbersAreEmpty) {
  // Includes the direct neighbours of known numbers, such as 29002 between 29001 and 29003.
  for (int number : {0, -1, 29000, 29002, 29004, 29015, 1001}) EXPECT_TRUE(FindBinResource(number).empty()) << number;
}

}  // namespace
