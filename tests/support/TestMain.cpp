// The main() of every test program: a private home for the whole run, so that nothing a test
// does reaches the real user's settings, history or keyring.

#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#ifdef BRIMLA_TEST_WITH_QAPPLICATION
#include <QApplication>
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const brimla::test::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
#ifdef BRIMLA_TEST_WITH_QAPPLICATION
    // Desktop tests need the session's display (scripts/desktop-session.sh provides one); listing
    // them does not.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "DISPLAY is not set: run desktop tests inside scripts/desktop-session.sh\n");
        return 1;
    }
    QApplication application(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
