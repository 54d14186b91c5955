#include "platform/ini_document.h"

#include <gtest/gtest.h>

namespace {

using platform::IniDocument;

std::string Find(const IniDocument& document, const char* section, const char* key) {
    std::string value;
    return document.Find(section, key, value) ? value : "(absent)";
}

// A key is looked for in its own section only: the same key in a later section, or in a section
// before it, never answers for it.
TEST(IniDocument, AKeyMissingFromItsSectionIsAbsentWhateverOtherSectionsHold) {
    const IniDocument document = IniDocument::Parse(
        "[First]\nMaxSize=1\n[Option]\nCompMode=2\n[Later]\nMaxSize=3\nToolTip=0\n");
    EXPECT_EQ(Find(document, "Option", "MaxSize"), "(absent)");
    EXPECT_EQ(Find(document, "Option", "ToolTip"), "(absent)");
    EXPECT_EQ(Find(document, "Option", "CompMode"), "2");
    EXPECT_EQ(Find(document, "Later", "MaxSize"), "3");
    EXPECT_EQ(Find(document, "Missing", "MaxSize"), "(absent)");
}

TEST(IniDocument, NamesMatchWithoutCaseAndBlanksDoNotCount) {
    const IniDocument document = IniDocument::Parse("; comment\n[ option ]\n  maxsize =  7 \n# other\nMaxSize=8\n");
    EXPECT_EQ(Find(document, "Option", "MaxSize"), "7");  // the first of two counts
    EXPECT_EQ(Find(document, "OPTION", "MAXSIZE"), "7");
}

TEST(IniDocument, SetReplacesInPlaceOrAddsAtTheEndOfItsSection) {
    IniDocument document = IniDocument::Parse("[Option]\r\nCompMode=1\r\n; keep me\r\n\r\n[AdvOption]\r\nDCTMethod=1\r\n");
    document.Set("option", "compmode", "3");
    document.Set("Option", "MaxSize", "100");
    document.Set("New", "Key", "v");
    EXPECT_EQ(document.Serialize(),
              "[Option]\r\nCompMode=3\r\n; keep me\r\nMaxSize=100\r\n\r\n[AdvOption]\r\nDCTMethod=1\r\n[New]\r\nKey=v\r\n");
}

// Written back, a document reads back as it was written, so that saving the settings again never
// changes the file again: carriage returns before a line end belong to the line end however many
// there are, and a byte-order mark stays.
TEST(IniDocument, WhatIsWrittenBackReadsBackTheSame) {
    struct Case {
        const char* what;
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"stray carriage returns in a LF file", "q\nx\r\r\n", "q\nx\n"},
        // The fuzzer's input, cut to the lines that mattered.
        {"the fuzzer's settings file", "; comm5nt\n[ option ]\nNotSearchRe\r\nke\r\r\r\r\r\r\r\r\nNotSearchRe\r\r\r\r\r\ry=\n",
         "; comm5nt\n[ option ]\nNotSearchRe\nke\nNotSearchRe\r\r\r\r\r\ry=\n"},
        {"stray carriage returns in a CR LF file", "[Option]\r\nMaxSize=1\r\r\r\n", "[Option]\r\nMaxSize=1\r\n"},
        {"a carriage return at the very end", "a\r", "a\n"},
        {"a byte-order mark", "\xEF\xBB\xBF[Option]\r\nMaxSize=1\r\n", "\xEF\xBB\xBF[Option]\r\nMaxSize=1\r\n"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\n", "\xEF\xBB\xBF\xEF\xBB\xBF" "a\n"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string written = IniDocument::Parse(c.text).Serialize();
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(IniDocument::Parse(written).Serialize(), written);
    }
}

TEST(IniDocument, AByteOrderMarkIsNoPartOfTheFirstSection) {
    const IniDocument document = IniDocument::Parse("\xEF\xBB\xBF[Option]\nMaxSize=1\r\r\n");
    EXPECT_EQ(Find(document, "Option", "MaxSize"), "1");
}

// A settings file saved as UTF-16 is told apart from every text this reader takes: by its
// byte-order mark, or without one by the NUL each ASCII letter of a name carries.
TEST(IniDocument, Utf16TextIsToldApartFromUtf8) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
        bool utf16;
    } cases[] = {
        {"little-endian with its mark", "\xFF\xFE[\0O\0p\0t\0]\0"s, true},
        {"big-endian with its mark", "\xFE\xFF\0[\0O\0p\0]"s, true},
        {"little-endian without a mark", "[\0O\0p\0t\0i\0o\0n\0]\0"s, true},
        {"big-endian without a mark", "\0[\0O\0p\0t\0]"s, true},
        {"only the mark", "\xFF\xFE"s, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[Option]\nMaxSize=1\n"s, false},
        {"ASCII", "[Option]\r\nMaxSize=1\r\n"s, false},
        {"Japanese in UTF-8", "; 設定\n[Option]\n"s, false},
        {"NULs beside no letter", "[Option]\nMaxSize=1\0\0 2\n\0a"s, false},
        {"nothing", ""s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::LooksLikeUtf16(c.bytes), c.utf16) << c.what;
}

}  // namespace
