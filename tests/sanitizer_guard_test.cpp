// Under the address sanitizer, resident data has guard zones too: a write
// one past a resident array is reported, as one past any other array is.
#include <gtest/gtest.h>

#include "files/config_file.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_ASAN 1
#endif
#endif

namespace {

TEST(SanitizerGuards, AWriteOnePastAResidentArrayIsReported) {
#ifndef ORVO_ASAN
    GTEST_SKIP() << "not built with the address sanitizer";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Through a pointer, as a bounded copy that went wrong would write.
    char* volatile name = config_name;
    EXPECT_DEATH(name[config_name_size] = 'x', "global-buffer-overflow");
#endif
}

}  // namespace
