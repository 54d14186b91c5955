#pragma once
// The language of a program a test starts. The texts the tests compare are Japanese, so a test
// chooses its language itself: the suite passes whatever the machine's locale.

#include <cstdlib>

namespace testsupport {

inline constexpr const char* kJapaneseLocale = "ja_JP.UTF-8";

// In a child before exec: the locale `lang` (as LANG), and nothing that would outrank it.
inline void UseLocale(const char* lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    setenv("LANG", lang, 1);
}

}  // namespace testsupport
