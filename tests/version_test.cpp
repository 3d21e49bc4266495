// Orvo has one version: the one the host tools print (VERSION, through
// orvo_version.h) is the one ORVO.COM's banner gives and writes into every
// configuration.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/config_file.h"
#include "orvo_version.h"

namespace {

TEST(Version, ResidentProgramAndShippedConfigurationsCarryTheProjectVersion) {
    EXPECT_EQ(version_major_default, ORVO_VERSION_MAJOR);
    EXPECT_EQ(version_minor_default, ORVO_VERSION_MINOR);
    std::ifstream in(std::string(ORVO_SHIPPED_DIR) + "/VOICE.CFG", std::ios::binary);
    std::vector<unsigned char> head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(head.size(), 4u);
    EXPECT_EQ(head[0] | head[1] << 8, ORVO_VERSION_MAJOR);
    EXPECT_EQ(head[2] | head[3] << 8, ORVO_VERSION_MINOR);
}

}  // namespace
