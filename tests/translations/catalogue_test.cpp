// Every catalogue against the code, as CI checks it: lupdate is run over the sources into a copy of
// each translations/*.ts, and every text must come out translated, none unfinished, none left over
// from texts the code no longer has, and every translation must keep the source's values (%1...).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// One message of a .ts file; type holds the translation element's type attribute, empty when the
// translation is finished.
struct Entry {
    QString context;
    QString source;
    QString translation;
    QString type;  // "", "unfinished", "vanished", "obsolete"
};

// Reads the XML as a flat stream: a name element sets the context for the messages that follow, a
// message element starts a fresh entry, and the entry is stored once its translation element is
// read. A source must therefore come before its translation. A file that will not open gives no
// entries and no failure here.
std::vector<Entry> ReadCatalogue(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::vector<Entry> entries;
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) context = xml.readElementText();
        if (xml.name() == QLatin1String("message")) entry = Entry{context, {}, {}, {}};
        if (xml.name() == QLatin1String("source")) entry.source = xml.readElementText();
        if (xml.name() == QLatin1String("translation")) {
            entry.type = xml.attributes().value(QLatin1String("type")).toString();
            entry.translation = xml.readElementText();
            entries.push_back(entry);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return entries;
}

// Only %1 to %9 match, and a set ignores order and repetition: "%2 / %1" keeps the values of "%1
// of %2", and a value used twice counts once.
QSet<QString> Values(const QString& text) {
    QSet<QString> values;
    static const QRegularExpression kValue(QStringLiteral("%[1-9]"));
    for (auto match = kValue.globalMatch(text); match.hasNext();) values.insert(match.next().captured());
    return values;
}

std::string Shown(const Entry& entry) { return (entry.context + QStringLiteral(": ") + entry.source).toStdString(); }

TEST(Catalogues, EveryTextOfTheCodeIsTranslatedInEveryCatalogue) {
    const QDir folder(QStringLiteral(TESSAVO_SOURCE_DIR "/translations"));
    const QStringList files = folder.entryList({QStringLiteral("tessavo_*.ts")}, QDir::Files);
    ASSERT_TRUE(files.contains(QStringLiteral("tessavo_en.ts")));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        testsupport::TempDir scratch;
        const std::string copy = scratch / name.toStdString();
        // lupdate works on a copy, so the checked-in catalogue is never rewritten by the test.
        ASSERT_TRUE(QFile::copy(folder.filePath(name), QString::fromStdString(copy)));
        // The same lupdate run as scripts/update-translations.sh, into the copy.
        const std::string command =
            std::string("cd '" TESSAVO_SOURCE_DIR "' && '" TESSAVO_LUPDATE
                        "' -silent -extensions cpp,h -tr-function-alias translate+=Tr "
                        "-locations none -source-language ja messages cli ui translations -ts '") +
            copy + "' >'" + (scratch / "lupdate.log") + "' 2>&1";
        // std::system gives 0 only when the shell command exits with 0; on failure the captured
        // lupdate output is shown.
        ASSERT_EQ(std::system(command.c_str()), 0) << testsupport::ReadText(scratch / "lupdate.log");

        const std::vector<Entry> entries = ReadCatalogue(QString::fromStdString(copy));
        // Guards against a catalogue that parses to few or no messages, which would otherwise pass
        // the loop below with nothing checked.
        EXPECT_GT(entries.size(), 100u);
        for (const Entry& entry : entries) {
            // The checks are exclusive and ordered, so an empty unfinished entry is reported once,
            // as missing, and the values are compared only for entries that pass every other
            // check.
            if (entry.type == QLatin1String("unfinished") && entry.translation.isEmpty()) {
                ADD_FAILURE() << "no translation (run scripts/update-translations.sh, then Qt Linguist): "
                              << Shown(entry);
            } else if (entry.type == QLatin1String("unfinished")) {
                ADD_FAILURE() << "translation not marked finished: " << Shown(entry);
            } else if (entry.type == QLatin1String("vanished") || entry.type == QLatin1String("obsolete")) {
                ADD_FAILURE() << "text no longer in the code (run scripts/update-translations.sh): " << Shown(entry);
            } else if (Values(entry.source) != Values(entry.translation)) {
                ADD_FAILURE() << "the translation does not keep the values %1...: " << Shown(entry);
            }
        }
    }
}

// English is read by people who read no Japanese: not one Japanese character in it.
TEST(Catalogues, TheEnglishCatalogueHasNoJapaneseCharacter) {
    // The ranges cover Japanese punctuation, kana, CJK ideographs and full-width forms.
    static const QRegularExpression kJapanese(
        QStringLiteral("[\\x{3000}-\\x{30FF}\\x{3400}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
    for (const Entry& entry : ReadCatalogue(QStringLiteral(TESSAVO_SOURCE_DIR "/translations/tessavo_en.ts"))) {
        EXPECT_FALSE(kJapanese.match(entry.translation).hasMatch()) << Shown(entry) << "\n"
                                                                    << entry.translation.toStdString();
    }
}

}  // namespace
