// Which language each program speaks: tessavo-cli by its environment, as gettext reads it; the
// desktop program by its setting, then the user's UI languages; English when we have nothing better.

#include "translations/language.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <string>

#include "messages/outcomes.h"
#include "messages/wording.h"
#include "pipeline/image_job.h"

namespace {

using translations::LanguageForDesktop;
using translations::LanguageFromEnvironment;

// A third language, as a translator would add it, beside English.
const std::vector<std::string> kCodes{"en", "pt_BR", "fr"};

TEST(Language, TheCommandLineReadsItsEnvironmentAsGettextDoes) {
    const struct {
        std::map<std::string, std::string> environment;
        const char* language;
    } cases[] = {
        {{}, "en"},
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "ja"}}, "ja"},
        {{{"LANG", "ja_JP.eucJP"}}, "ja"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, "en"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "de_DE.UTF-8"}}, "en"},
        {{{"LANG", "fr_FR.UTF-8"}}, "fr"},
        {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
        {{{"LANG", "pt_PT.UTF-8"}}, "en"},
        {{{"LANG", "pt-br"}}, "pt_BR"},
        {{{"LANG", "fr_CA@euro"}}, "fr"},
        // LC_ALL, then LC_MESSAGES, then LANG.
        {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "C"}, {"LANG", "C"}}, "ja"},
        {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        // LANGUAGE goes first, entry by entry, except in the C locale.
        {{{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "de:ja:en"}, {"LANG", "en_US.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "en:ja"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
        {{{"LANGUAGE", "de"}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, "en"},
        {{{"LANGUAGE", "ja"}}, "en"},
    };
    for (const auto& c : cases) {
        const auto variable = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        std::string shown;
        for (const auto& [name, value] : c.environment) shown += name + "=" + value + " ";
        EXPECT_EQ(LanguageFromEnvironment(variable, kCodes), c.language) << shown;
    }
}

TEST(Language, TheDesktopFollowsItsSettingThenTheUiLanguages) {
    const struct {
        const char* setting;
        std::vector<std::string> ui_languages;
        const char* language;
    } cases[] = {
        {"auto", {"ja-JP", "en-US"}, "ja"},
        {"auto", {"ja"}, "ja"},
        {"auto", {"en-US", "ja-JP"}, "en"},
        {"auto", {"de-DE", "ja-JP"}, "ja"},
        {"auto", {"de-DE"}, "en"},
        {"auto", {}, "en"},
        {"auto", {"pt-BR", "en"}, "pt_BR"},
        {"ja", {"en-US"}, "ja"},
        {"en", {"ja-JP"}, "en"},
        {"fr", {"ja-JP"}, "fr"},
        // A setting we have no catalogue for is taken as auto.
        {"xx", {"ja-JP"}, "ja"},
        {"", {"en-GB"}, "en"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& name : c.ui_languages) shown += name + " ";
        EXPECT_EQ(LanguageForDesktop(c.setting, c.ui_languages, kCodes), c.language) << c.setting << ": " << shown;
    }
}

TEST(Language, EnglishIsBuiltInAndJapaneseNeedsNoCatalogue) {
    const std::vector<std::string> codes = translations::CatalogueCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), "en"), codes.end());
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "ja"), codes.end());
    EXPECT_EQ(translations::CompiledCatalogue::For("ja"), nullptr);

    const auto japanese = translations::Language::Load(QStringLiteral("ja"), QString());
    ASSERT_NE(japanese, nullptr);
    EXPECT_EQ(japanese->Texts(), nullptr);
    EXPECT_EQ(japanese->Find("Outcomes", "失敗"), std::nullopt);

    const auto english = translations::Language::Load(QStringLiteral("en"), QString());
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->Find("Outcomes", "失敗"), "failed");
    EXPECT_EQ(english->Find("Outcomes", "no such text"), std::nullopt);
    EXPECT_EQ(translations::Language::Load(QStringLiteral("xx"), QString()), nullptr);
}

// The two forms of a catalogue built from one .ts agree: the table tessavo-cli reads without Qt,
// and the .qm the desktop program loads into Qt for its tr. Every entry of the table is the .qm's
// translation, and a text the table lacks is one the .qm lacks too.
TEST(Language, TheCompiledTableAndQtsCatalogueSayTheSame) {
    for (const std::string& code : translations::CatalogueCodes()) {
        const auto language = translations::Language::Load(QString::fromStdString(code), QString());
        ASSERT_NE(language, nullptr) << code;
        ASSERT_NE(language->Texts(), nullptr) << code;
        const translations::CompiledCatalogue* table = translations::CompiledCatalogue::For(code);
        ASSERT_NE(table, nullptr) << code;
        ASSERT_FALSE(table->Entries().empty()) << code;
        for (const auto& entry : table->Entries()) {
            EXPECT_EQ(language->Texts()->translate(entry.context, entry.source).toStdString(), entry.translation)
                << code << " " << entry.context << ": " << entry.source;
            EXPECT_EQ(table->Find(entry.context, entry.source), entry.translation);
        }
        EXPECT_EQ(table->Find("Outcomes", "no such text"), std::nullopt);
        EXPECT_EQ(table->Find("NoSuchContext", "失敗"), std::nullopt);
        EXPECT_TRUE(language->Texts()->translate("NoSuchContext", "失敗").isEmpty());
    }
}

// The words go through the catalogue a front end sets, and back to Japanese without one.
TEST(Language, TextsFollowTheCatalogueInUse) {
    const auto english = translations::Language::Load(QStringLiteral("en"), QString());
    ASSERT_NE(english, nullptr);
    messages::UseCatalogue(english.get());
    EXPECT_EQ(messages::Fill(messages::Tr("Outcomes", "書き込み %1 件"), {"3"}), "3 written");
    messages::UseCatalogue(nullptr);
    EXPECT_EQ(messages::Fill(messages::Tr("Outcomes", "書き込み %1 件"), {"3"}), "書き込み 3 件");
}

// Every report, in both programs' wording and with every fact filled in, and every outcome read
// in English: not one Japanese character (a reason added without its translation shows here).
TEST(Language, EveryReportAndOutcomeReadsInEnglish) {
    const auto english = translations::Language::Load(QStringLiteral("en"), QString());
    ASSERT_NE(english, nullptr);
    messages::UseCatalogue(english.get());
    static const QRegularExpression kJapanese(
        QStringLiteral("[\\x{3000}-\\x{30FF}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    for (int value = 0; value <= static_cast<int>(engine::Reason::settings_utf16); ++value) {
        engine::Report report = engine::ReportOf(static_cast<engine::Reason>(value));
        report.path = "/photos/a.jpg";
        report.destination = "/out/a.jpg";
        report.other_path = "/plugins/ifbmp.spi";
        report.bytes = 2048;
        report.limit_bytes = 1024;
        report.unit = engine::kUnitKB;
        report.number = 3;
        report.error = 2;
        report.width = 640;
        report.height = 480;
        for (const messages::Reader reader : {messages::Reader::desktop, messages::Reader::command_line}) {
            const std::string text = messages::Text(report, reader);
            EXPECT_FALSE(kJapanese.match(QString::fromStdString(text)).hasMatch())
                << engine::ReasonName(report.reason) << ": " << text;
        }
    }
    using Status = pipeline::ImageOutcome::Status;
    std::vector<Status> statuses;
    for (const Status status : {Status::Written, Status::WrittenOverTarget, Status::Unchanged, Status::Skipped,
                                Status::Stopped, Status::NotStarted, Status::Failed}) {
        EXPECT_FALSE(kJapanese.match(QString::fromStdString(messages::OutcomeWord(status))).hasMatch());
        statuses.push_back(status);
    }
    EXPECT_EQ(messages::OutcomeCounts(statuses),
              "2 written, 1 unchanged, 1 skipped, 1 failed, 1 stopped, 1 not started");
    EXPECT_EQ(messages::ShownSource(pipeline::kClipboardSource), "(clipboard input)");
    messages::UseCatalogue(nullptr);
}

}  // namespace
