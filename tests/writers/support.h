#pragma once
// What the writer tests share: values packed as the program passes them,
// the path a writer returns, and a fresh working folder with "Temp".
#include "writers/common.h"
#include "writers/kestirep.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace kesti::testpages {

// One value as a ten-byte element.
inline KestiExtended pack(long double v)
{
    KestiExtended e{};
    std::memcpy(e.bytes, &v, sizeof e.bytes);
    return e;
}

// Takes the returned path, checks it and releases it as the program does.
inline std::string taken(char *result)
{
    if (!result)
        return "<no result, errno " + std::to_string(errno) + ">";
    std::string path(result);
    std::free(result);
    return path;
}

// Runs each test in a fresh working folder with "Temp" inside; the decimal
// separator is a comma as under Russian settings, and put back afterwards.
class PageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kesti-pages-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous_ = cwd;
        ASSERT_EQ(chdir(folder_.c_str()), 0);
        ASSERT_EQ(mkdir("Temp", 0755), 0);
        separator_ = kestirep::decimalSeparator();
        kestirep::setDecimalSeparator(',');
    }
    void TearDown() override
    {
        kestirep::setDecimalSeparator(separator_);
        EXPECT_EQ(chdir(previous_.c_str()), 0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_, previous_;
    char separator_ = '.';
};

} // namespace kesti::testpages
