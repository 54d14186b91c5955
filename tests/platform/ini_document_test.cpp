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

}  // namespace
